// The Scheduler tab and the new task wizard as windows under Wine and Xvfb.
//
// They run against the in-process Task Scheduler (tasks kept as XML files in a
// temporary folder): Wine's own Task Scheduler 2.0 cannot list the tasks of a
// folder and keeps no actions and most triggers, so a tab over it would show
// nothing to sort, open or delete.
//
// Modal windows (the wizard, the questions, the input box) run on the test's
// thread; a driver thread fills and clicks them and waits for each state by
// bounded polling. With VR_SHOT_DIR set, the tab and every wizard page are saved
// there as screenshots.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include "options/win/scheduler_tab_ids.h"
#include "options/win/scheduler_tab_win.hpp"
#include "platform/strings.hpp"
#include "platform/win/ui/balloon_hint.hpp"
#include "platform/win/wstr.hpp"
#include "tasks/inprocess_scheduler.hpp"
#include "tasks/win/new_task_wizard_ids.h"
#include "tasks/win/new_task_wizard_win.hpp"
#include "tasks/win/win_scheduler.hpp"
#include "win/support/screenshots.hpp"

using namespace vr;
using namespace vr::options;
using namespace vr::tasks;
namespace fs = std::filesystem;
using vr::win::U;
using vr::win::W;

namespace {

// Default limit for one wait, and the limit Sync sets for an answer. A wait ends at the first poll
// that succeeds, so a long limit costs time only when a state never comes.
constexpr DWORD kWaitMs = 10000;

// Polls `done` every 20 ms for at most `ms`.
bool WaitFor(const std::function<bool()>& done, DWORD ms = kWaitMs) {
  DWORD start = GetTickCount();
  // The condition is tested before the clock, so it is called at least once even for a limit of 0.
  while (!done()) {
    // The unsigned difference stays right when the tick counter wraps: a start of 0xFFFFFFF0 and a
    // present count of 0x10 give 0x20, which is 32 ms.
    if (GetTickCount() - start > ms) return false;
    Sleep(20);
  }
  return true;
}

// Handles what is queued for the calling thread and returns without waiting for more. Windows
// belong to the thread that made them, so this helps only on the test's thread; polling loops
// there call it in their condition, or the state they wait for could not come about.
void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

std::wstring Text(HWND w) {
  wchar_t buf[1024] = L"";
  // Called from the driver's thread, this waits until the window's own thread takes the message,
  // so that thread has to be in a message loop. Text beyond 1023 characters is cut, and a window
  // that is gone leaves the buffer empty.
  SendMessageW(w, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buf));
  return buf;
}

// A visible top-level window of this process with this caption.
HWND FindOwn(const wchar_t* caption) {
  struct Search {
    const wchar_t* caption;
    HWND found;
  } s{caption, nullptr};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        // Tested before the caption is read, so that no message goes to a window of another
        // process, which might not answer. A window still hidden does not count, so a dialog is
        // found only once it shows.
        if (pid != GetCurrentProcessId() || !IsWindowVisible(w)) return TRUE;
        if (Text(w) != s->caption) return TRUE;
        s->found = w;
        // FALSE ends the enumeration at the first match.
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// The message text of a message box.
std::wstring BoxText(HWND box) { return Text(GetDlgItem(box, 0xFFFF)); }

// Waits for a message box, returns its text and presses `button` in it.
std::wstring Answer(const wchar_t* caption, int button) {
  HWND box = nullptr;
  // On a timeout the result is a text such as "<no box Warning>", so the caller's comparison fails
  // with the reason in its output.
  if (!WaitFor([&] { return (box = FindOwn(caption)) != nullptr; })) return L"<no box " + std::wstring(caption) + L">";
  std::wstring text = BoxText(box);
  // Posted, not sent, so that the driver is not held inside the box's handling of the button.
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
  // Waiting for the box to go keeps a following call with the same caption from finding this one
  // again.
  WaitFor([&] { return !IsWindow(box); });
  return text;
}

std::string DpiSuffix() {
  HDC dc = GetDC(nullptr);
  int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  // The scale in percent: 96 dpi gives "_100", 120 gives "_125" and 144 gives "_150", so pictures
  // taken at different scales do not overwrite each other.
  return "_" + std::to_string(dpi * 100 / 96);
}

// A window of the test's thread, as far as it is on the screen (the options window at
// 150 % is wider than the test display), once the display shows it.
void ShotWhenShown(HWND w, const char* name) {
  char dir[MAX_PATH];
  if (!GetEnvironmentVariableA("VR_SHOT_DIR", dir, MAX_PATH)) return;
  RECT r, screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  GetWindowRect(w, &r);
  // Only the part on the screen can be copied: a window 1300 wide on a display of 1280 is saved
  // 1280 wide.
  IntersectRect(&r, &r, &screen);
  // A pixel in the middle, 40 below the top edge, that is no longer black is taken as the sign
  // that the window has been drawn. The result of the wait is not used: after 5 seconds the
  // picture is taken as it is.
  WaitFor([&] {
    Pump();
    RedrawWindow(w, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    return vr::testsupport::ScreenPixel((r.left + r.right) / 2, r.top + 40) != RGB(0, 0, 0);
  }, 5000);
  GdiFlush();
  vr::testsupport::SaveScreen(r, std::string(dir) + "\\" + name + DpiSuffix() + ".bmp");
}

// The counterpart for the driver's thread, which does not own the window and so cannot pump
// messages for it. The name must already carry the scale, as none is added here.
void Shot(HWND w, const std::string& name) {
  char dir[MAX_PATH];
  if (!GetEnvironmentVariableA("VR_SHOT_DIR", dir, MAX_PATH)) return;
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  DWORD_PTR r;
  // Returns once the owning thread has taken the message, which shows that it is back at its
  // message loop, or after 2 seconds if it is busy for longer.
  SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_BLOCK, 2000, &r);
  GdiFlush();
  RECT rc;
  GetWindowRect(w, &rc);
  vr::testsupport::SaveScreen(rc, std::string(dir) + "\\" + name + ".bmp");
}


// Closes what a failed driver left open (the wizard, a question, the input box), so
// that the test's thread gets out of its modal loop.
void CloseLeftovers() {
  EnumWindows(
      [](HWND w, LPARAM) -> BOOL {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        wchar_t cls[32] = L"";
        GetClassNameW(w, cls, 32);
        // "#32770" is the window class of the system's dialogs and message boxes. Boxes differ in
        // the buttons they have, so all three answers are posted, the refusing ones first: a
        // Yes/No question has no Cancel but takes No.
        if (pid == GetCurrentProcessId() && IsWindowVisible(w) && std::wstring(cls) == L"#32770")
          for (int id : {IDCANCEL, IDNO, IDOK}) PostMessageW(w, WM_COMMAND, id, 0);
        return TRUE;
      },
      0);
}

// Runs `drive` on a thread of its own while the test's thread runs `modal`.
void WithDriver(const std::function<void()>& modal, const std::function<void()>& drive) {
  // The modal call stays on the calling thread because that thread owns the windows, and its modal
  // loop answers what the driver sends. A failed ASSERT inside `drive` leaves only that function,
  // so the clean-up after it still runs and the modal call can return.
  std::atomic<bool> back{false};
  std::thread driver([&] {
    drive();
    // Whatever the driver left open is closed until the test's thread is back.
    WaitFor([&] {
      // The flag is read before each round, so that closing stops once the modal call has come
      // back and does not reach a dialog opened later.
      if (!back) CloseLeftovers();
      return back.load();
    });
  });
  modal();
  back = true;
  // Both functions capture locals of the test by reference. After the join the test can read what
  // the driver wrote there without a lock.
  driver.join();
}

LRESULT CALLBACK HostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_SIZE) {
    // The host's first child is taken to be the tab. The sizes that arrive while the host is being
    // created find no child yet and are passed over.
    if (HWND tab = GetWindow(w, GW_CHILD)) MoveWindow(tab, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
    return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}

// The options window's Scheduler sheet, as far as the tab needs it: a window of the
// options window's client size that hosts the tab.
HWND CreateHost() {
  // A window class stays registered for the life of the process, while each test makes a host of
  // its own; a second registration under the same name would fail.
  static bool registered = false;
  if (!registered) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &HostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"VrSchedulerTabHost";
    RegisterClassW(&wc);
    registered = true;
  }
  const int dpi = static_cast<int>(GetDpiForSystem());
  // The client area is 864 by 440 at 96 dpi and 1296 by 660 at 144.
  RECT r{0, 0, MulDiv(864, dpi, 96), MulDiv(440, dpi, 96)};
  // Adds the frame around the client area. The left and top edges become negative by this, so the
  // window's size below is taken from the differences and not from the right and bottom edges.
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  HWND host = CreateWindowW(L"VrSchedulerTabHost", L"Vantorel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                            r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  return host;
}

// Builds the smallest task the tests need. The parts are put in as they stand, without escaping:
// `trigger` has to be XML, and the command and the author must not contain characters such as & or
// <.
std::u16string TaskXml(const std::u16string& command, const std::u16string& author, const std::u16string& trigger,
                       bool enabled = true) {
  return u"<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">"
         u"<RegistrationInfo><Author>" + author + u"</Author></RegistrationInfo><Triggers>" + trigger +
         u"</Triggers><Settings><Enabled>" + (enabled ? u"true" : u"false") +
         u"</Enabled></Settings><Actions><Exec><Command>" + command + u"</Command></Exec></Actions></Task>";
}

// Runs the real scheduler class and the real tab over a task store in a temporary folder. A test
// first fills the store with Put, which goes past `sched`, then calls OpenTab, works on the tab
// through Command or its controls, and compares what the tab shows with what the store holds.
class SchedulerWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    tasks::win::InstallWin32Environment();
    // The random number gives each test a folder of its own, so that tasks left by an earlier or a
    // parallel run are not listed.
    root = fs::temp_directory_path() / ("vr_schedtab_" + std::to_string(std::random_device{}()));
    ports = MakeInProcessPorts(root);
    // The cast is not checked: it relies on MakeInProcessPorts having put an InProcessTaskService2
    // there.
    store = std::static_pointer_cast<InProcessTaskService2>(ports.v2);
    store->Connect(u"");
    sched = std::make_unique<TTaskScheduler>(ports);
    sched->SetActive(true);
  }
  void TearDown() override {
    // Taken down in the reverse order of building: the sheet works on the scheduler and the
    // dialogs, so it goes before both, and the host window goes before the dialogs that were made
    // for it. The files go last, when nothing uses them.
    sheet.reset();
    if (host) DestroyWindow(host);
    Pump();
    dialogs.reset();
    sched.reset();
    std::error_code ec;
    // With the error code passed in, a file that cannot be removed does not throw out of the
    // teardown.
    fs::remove_all(root, ec);
  }
  void Put(const std::u16string& folder, const std::u16string& name, const std::u16string& xml) {
    store->RegisterTask(folder, name, xml, kTaskCreateOrUpdate, u"", u"", 3);
  }
  void OpenTab() {
    // The order is fixed: the dialogs need the host, the sheet needs the scheduler and the
    // dialogs, and the list and the tree can be looked up only once Create has made the tab.
    host = CreateHost();
    dialogs = std::make_unique<vr::options::win::WinTaskDialogs>(host);
    sheet = std::make_unique<vr::options::win::SchedulerSheet>(*sched, *dialogs);
    ASSERT_TRUE(sheet->Create(host));
    tab = sheet->Handle();
    list = GetDlgItem(tab, IDC_SCH_LIST);
    tree = GetDlgItem(tab, IDC_SCH_TREE);
    Pump();
  }
  // The message is sent, so this returns only when the command is done, along with any dialog it
  // opened. A command that asks something must therefore run inside WithDriver, or nobody would
  // answer it.
  void Command(SchedulerCommand c) {
    SendMessageW(tab, WM_COMMAND, IDM_SCH_COMMAND_FIRST + static_cast<int>(c), 0);
  }
  // The texts of one column from top to bottom as the list shows them, so the result also tells
  // the order of the rows. Each text is cut at 255 characters.
  std::vector<std::wstring> Column(int c) {
    std::vector<std::wstring> r;
    int n = ListView_GetItemCount(list);
    for (int i = 0; i < n; ++i) {
      wchar_t buf[256] = L"";
      ListView_GetItemText(list, i, c, buf, 256);
      r.push_back(buf);
    }
    return r;
  }
  // A click on a column's header, the list scrolled so that the column shows.
  void ClickHeader(int column) {
    HWND header = ListView_GetHeader(list);
    RECT r, client;
    // A distance far beyond any width brings the list back to its left edge, so that each click
    // starts from the same position.
    ListView_Scroll(list, -100000, 0);
    Pump();
    Header_GetItemRect(header, column, &r);
    GetClientRect(list, &client);
    // A column from 700 to 800 in a client area 600 wide would be out of sight; scrolling by its
    // left edge, 700, brings it in as far as the list can scroll.
    if (r.right > client.right) {
      ListView_Scroll(list, r.left, 0);
      Pump();
    }
    // Read again because the scrolling may have changed the layout. The press and the release at
    // the same point make the header report a click.
    Header_GetItemRect(header, column, &r);
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(header, WM_LBUTTONUP, 0, at);
    Pump();
  }
  void SelectRow(int row) {
    // Index -1 means every row: the old selection is cleared first, so that a command meets
    // exactly the one row chosen here.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  // Calls `visit` for each tree item, depth first, with its depth and text.
  void ForEachTreeItem(const std::function<void(HTREEITEM, int, const std::wstring&)>& visit) {
    // Siblings are walked by the loop and children by recursion. An item without children passes a
    // null handle, which ends the inner loop at once. The lambda is held in a std::function
    // because it has to call itself by name.
    std::function<void(HTREEITEM, int)> walk = [&](HTREEITEM item, int depth) {
      for (; item; item = TreeView_GetNextSibling(tree, item)) {
        wchar_t buf[256] = L"";
        TVITEMW t{};
        t.mask = TVIF_TEXT;
        t.hItem = item;
        t.pszText = buf;
        t.cchTextMax = 256;
        TreeView_GetItem(tree, &t);
        visit(item, depth, buf);
        walk(TreeView_GetChild(tree, item), depth + 1);
      }
    };
    walk(TreeView_GetRoot(tree), 0);
  }
  // The tree's items, depth first: "name" indented by two blanks per level.
  std::vector<std::wstring> TreeItems() {
    std::vector<std::wstring> r;
    ForEachTreeItem([&](HTREEITEM, int depth, const std::wstring& text) {
      r.push_back(std::wstring(static_cast<size_t>(depth) * 2, L' ') + text);
    });
    return r;
  }
  // Gives the first item in depth-first order whose text equals the name exactly, or null. The
  // name is the item's own, not its path: L"Work" finds the folder \Work.
  HTREEITEM TreeItem(const wchar_t* name) {
    HTREEITEM found = nullptr;
    ForEachTreeItem([&](HTREEITEM item, int, const std::wstring& text) {
      if (!found && text == name) found = item;
    });
    return found;
  }

  fs::path root;
  SchedulerPorts ports;
  // The same object as ports.v2, kept under its own type for what the tests set or read past the
  // scheduler: folders, recorded runs, task files and the number of registrations.
  std::shared_ptr<InProcessTaskService2> store;
  std::unique_ptr<TTaskScheduler> sched;
  std::unique_ptr<vr::options::win::WinTaskDialogs> dialogs;
  std::unique_ptr<vr::options::win::SchedulerSheet> sheet;
  // A test that destroys the host itself must set it back to null, or the teardown would destroy
  // it a second time.
  HWND host = nullptr, tab = nullptr, list = nullptr, tree = nullptr;
};

// Trigger parts for TaskXml. They are of three different kinds, so that three tasks using them do
// not all describe the same schedule.
const char16_t kDaily[] =
    u"<CalendarTrigger><StartBoundary>2030-01-02T03:00:00</StartBoundary><ScheduleByDay><DaysInterval>1"
    u"</DaysInterval></ScheduleByDay></CalendarTrigger>";
const char16_t kOnce[] = u"<TimeTrigger><StartBoundary>2030-03-04T05:06:00</StartBoundary></TimeTrigger>";
const char16_t kBoot[] = u"<BootTrigger/>";

TEST_F(SchedulerWindows, TabListsAFoldersTasksSortedByEachColumn) {
  Put(u"\\", u"bravo", TaskXml(u"C:\\windows\\notepad.exe", u"Zed", kBoot));
  Put(u"\\", u"Alpha", TaskXml(u"C:\\nowhere\\missing.exe", u"Mia", kDaily, false));
  Put(u"\\", u"charlie", TaskXml(u"%SystemRoot%\\regedit.exe", u"Abe", kOnce));
  // A run recorded for one of the three tasks only. The loop below demands that each column
  // changes between the two directions, which a column with the same text in all rows could not
  // do.
  store->runs[u"\\bravo"].lastRun = EncodeDate(2029, 12, 30) + EncodeTime(1, 0, 0, 0);
  OpenTab();
  // The tasks were registered as bravo, Alpha, charlie, so this order shows that the tab sorts by
  // name when it opens.
  EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"Alpha", L"bravo", L"charlie"}));
  EXPECT_EQ(Text(GetDlgItem(tab, IDC_SCH_TARGET)), L" Scheduled tasks on " + W(store->computerName));
  EXPECT_TRUE(IsWindowVisible(tree));
  // A program that exists shows its own icon; a missing one image 2.
  LVITEMW item{};
  item.mask = LVIF_IMAGE;
  item.iItem = 0;
  ListView_GetItem(list, &item);
  EXPECT_EQ(item.iImage, 2);
  // Row 2 is charlie. Its command starts with an environment variable, so it gets an icon other
  // than the missing one only if the variable is expanded before the program is looked for.
  item.iItem = 2;
  ListView_GetItem(list, &item);
  EXPECT_NE(item.iImage, 2) << "%SystemRoot%\\regedit.exe";

  // Compares by the user's locale and not by character codes, so that capital and small letters
  // are not sorted into separate groups.
  auto less = [](const std::wstring& a, const std::wstring& b) {
    return CompareStringW(LOCALE_USER_DEFAULT, 0, a.c_str(), -1, b.c_str(), -1) == CSTR_LESS_THAN;
  };
  for (int c = 0; c < kTaskColumns; ++c) {
    SCOPED_TRACE(c);
    // The first click sorts upwards, also on column 0, by which the list is in order already; the
    // second click turns the order round.
    ClickHeader(c);
    auto up = Column(c);
    EXPECT_TRUE(std::is_sorted(up.begin(), up.end(), less));
    ClickHeader(c);
    auto down = Column(c);
    // Read from its end, a descending column is an ascending one, so the same comparison serves
    // for both directions.
    EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend(), less));
    EXPECT_NE(up, down);
  }
  // The loop ends with the last column sorted downwards; this click puts the list back in order of
  // names for the picture.
  ClickHeader(0);
  ShotWhenShown(host, "scheduler_tab");
}

// The tool bar's hints show in the program's balloon, as every hint of the program does:
// the long part of each command's hint, the one of the button under the pointer; no system
// tool tip.
TEST_F(SchedulerWindows, ToolBarHintsShowInTheBalloon) {
  OpenTab();
  HWND toolbar = GetDlgItem(tab, IDC_SCH_TOOLBAR);
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(SendMessageW(toolbar, TB_GETTOOLTIPS, 0, 0), 0) << "the tool bar has a system tool tip";
  struct Case {
    const wchar_t* button;
    const wchar_t* hint;  // empty: none
  };
  const Case cases[] = {{L"Tree View", L""},
                        {L"New Task", L"Creates a new task"},
                        {L"Run", L"Runs the task immediately"},
                        {L"Delete", L"Deletes the seleceted task(s)"},
                        {L"Properties", L"Displays properties dialog (new style)"},
                        {L"Refresh", L"Refreshes the task list"},
                        {L"Target", L"Sets target computer"},
                        {L"XML", L"Import / Export XML"},
                        {L"Advanced Task", L"Displays the Windows Task Scheduler for Advanced Settings Management"}};
  const int count = static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
  // Stops the test on a different number of buttons, because the loop uses the button's position
  // as the index into `cases`.
  ASSERT_EQ(count, static_cast<int>(std::size(cases)));
  const vr::ui::TMonHint& balloon = vr::ui::ApplicationHint();
  for (int i = 0; i < count; ++i) {
    TBBUTTON b{};
    SendMessageW(toolbar, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
    wchar_t text[64] = L"";
    // The text is asked for by command id, while the button and its rectangle are asked for by
    // position; this is why the button is read first.
    SendMessageW(toolbar, TB_GETBUTTONTEXTW, static_cast<WPARAM>(b.idCommand), reinterpret_cast<LPARAM>(text));
    ASSERT_EQ(std::wstring(text), cases[i].button);
    RECT r{};
    SendMessageW(toolbar, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    // With no buffer the call returns the size the value needs, so anything but 0 means that the
    // variable is set. Position 6 is "Target".
    const bool shot = i == 6 && GetEnvironmentVariableA("VR_SHOT_DIR", nullptr, 0) != 0;
    if (shot) {
      // For the picture, the balloon below the pointer on the button.
      POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      ClientToScreen(toolbar, &p);
      SetCursorPos(p.x, p.y);
    }
    // The move is sent to the tool bar itself in its own coordinates, so the check does not depend
    // on where the real pointer is.
    SendMessageW(toolbar, WM_MOUSEMOVE, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    Pump();
    const std::wstring expected = cases[i].hint;
    if (expected.empty()) {
      // No window yet, a hidden one and one without text all count as no hint.
      EXPECT_FALSE(balloon.Handle() && IsWindowVisible(balloon.Handle()) && !balloon.Text().empty())
          << "a hint on " << std::string(text, text + wcslen(text));
    } else {
      EXPECT_TRUE(balloon.Handle() && IsWindowVisible(balloon.Handle())) << std::string(text, text + wcslen(text));
      EXPECT_EQ(balloon.Text(), expected);
      if (shot) {
        char dir[MAX_PATH];
        GetEnvironmentVariableA("VR_SHOT_DIR", dir, MAX_PATH);
        RECT a{}, b{}, both{}, screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        GetWindowRect(toolbar, &a);
        GetWindowRect(balloon.Handle(), &b);
        UnionRect(&both, &a, &b);
        IntersectRect(&both, &both, &screen);
        // Once the display shows the tool bar and the balloon.
        WaitFor([&] {
          Pump();
          RedrawWindow(host, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
          RedrawWindow(balloon.Handle(), nullptr, nullptr, RDW_UPDATENOW);
          // The balloon is sampled 3 pixels above its bottom edge: one that reaches from 100 to
          // 140 is read at height 137. Both windows must have been drawn, as the picture covers
          // the two together.
          return vr::testsupport::ScreenPixel((a.left + a.right) / 2, (a.top + a.bottom) / 2) != RGB(0, 0, 0) &&
                 vr::testsupport::ScreenPixel((b.left + b.right) / 2, b.bottom - 3) != RGB(0, 0, 0);
        }, 5000);
        GdiFlush();
        vr::testsupport::SaveScreen(both, std::string(dir) + "\\scheduler_toolbar_hint" + DpiSuffix() + ".bmp");
      }
    }
  }
  // The pointer leaves the tool bar: the balloon goes.
  SendMessageW(toolbar, WM_MOUSELEAVE, 0, 0);
  // No messages are pumped in between: the balloon has to be gone by the time the sent message
  // returns.
  EXPECT_FALSE(balloon.Handle() && IsWindowVisible(balloon.Handle()));
}

// The folder tree's and the task list's hints show in the program's balloon while the pointer
// rests on them (the list's column header is part of the list), and go when it leaves; the
// status line does not take them. The real pointer moves: the program runs alone on the
// display (INTERACTIVE).
TEST_F(SchedulerWindows, TreeAndListHintsShowInTheBalloonWhileThePointerRestsOnThem) {
  store->CreateFolder(u"\\Work");
  Put(u"\\", u"Backup", TaskXml(u"C:\\windows\\notepad.exe", u"Mia", kDaily));
  OpenTab();
  ASSERT_TRUE(IsWindowVisible(tree));
  SetForegroundWindow(host);
  const vr::ui::TMonHint& balloon = vr::ui::ApplicationHint();
  // An empty text stands for a balloon that does not exist or is hidden, so the waits below need
  // only one comparison for coming and for going.
  auto shown = [&] { return balloon.Handle() && IsWindowVisible(balloon.Handle()) ? balloon.Text() : std::wstring(); };
  struct Case {
    HWND control;
    const wchar_t* hint;
    const char* shot;
  };
  const Case cases[] = {
      {tree, L"Use the right mouse button to manage directories and folders.", "scheduler_tree_hint"},
      {list, L"You can double-click on the item to manage the advanced options.", "scheduler_list_hint"},
      {ListView_GetHeader(list), L"You can double-click on the item to manage the advanced options.",
       "scheduler_header_hint"},
  };
  // Outside the host window: the screen's far corner.
  const POINT away{GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    ASSERT_NE(c.control, nullptr);
    // Each round starts with the pointer away and no balloon. The tree hint of the round before
    // could otherwise still be up, and the list and its header have the same text, so an old
    // balloon would pass for a new one.
    SetCursorPos(away.x, away.y);
    ASSERT_TRUE(WaitFor([&] {
      Pump();
      return shown().empty();
    })) << "a balloon before the pointer came";
    RECT r{};
    GetWindowRect(c.control, &r);
    const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // Makes sure that the pointer will meet this control and not a window lying over it; without
    // this a missing hint could have another cause.
    ASSERT_EQ(WindowFromPoint(at), c.control) << "the control is not under its own centre";
    // Two positions 3 pixels apart, so that the pointer also moves within the control and does not
    // merely turn up there.
    SetCursorPos(at.x - 3, at.y);
    SetCursorPos(at.x, at.y);
    EXPECT_TRUE(WaitFor([&] {
      Pump();
      return shown() == c.hint;
    })) << "no balloon with the hint while the pointer rests on the control; shown: "
        << vr::Utf16ToUtf8(U(shown()));
    RECT b{};
    GetWindowRect(balloon.Handle(), &b);
    EXPECT_GT(b.top, at.y) << "the balloon is not below the pointer";
    EXPECT_EQ(Text(GetDlgItem(tab, IDC_SCH_STATUS)), L"") << "the status line took the hint";
    char dir[MAX_PATH];
    if (GetEnvironmentVariableA("VR_SHOT_DIR", dir, MAX_PATH)) {
      RECT both{}, screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
      GetWindowRect(host, &both);
      UnionRect(&both, &both, &b);
      IntersectRect(&both, &both, &screen);
      // Once the display shows the tab and the balloon.
      WaitFor([&] {
        Pump();
        RedrawWindow(host, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        RedrawWindow(balloon.Handle(), nullptr, nullptr, RDW_UPDATENOW);
        return vr::testsupport::ScreenPixel((b.left + b.right) / 2, b.bottom - 3) != RGB(0, 0, 0);
      }, 5000);
      GdiFlush();
      vr::testsupport::SaveScreen(both, std::string(dir) + "\\" + c.shot + DpiSuffix() + ".bmp");
    }
    // The pointer leaves: the balloon goes.
    SetCursorPos(away.x, away.y);
    EXPECT_TRUE(WaitFor([&] {
      Pump();
      return shown().empty();
    })) << "the balloon stayed after the pointer left";
  }
}

TEST_F(SchedulerWindows, NewFolderAppearsAndANonEmptyFolderIsNotDeleted) {
  store->CreateFolder(u"\\Work");
  Put(u"\\Work", u"InWork", TaskXml(u"w.exe", u"W", kBoot));
  OpenTab();
  EXPECT_EQ(TreeItems(), (std::vector<std::wstring>{L"\\", L"  Work"}));

  // A sub-folder of the root, named in the input box.
  WithDriver([&] { Command(SchedulerCommand::acNewSubNode); },
             [&] {
               // The driver runs while the command waits in its input box. If the box never comes,
               // the ASSERT ends the driver's part and WithDriver closes what is open.
               HWND box = nullptr;
               ASSERT_TRUE(WaitFor([&] { return (box = FindOwn(L"Create sub-folder")) != nullptr; }));
               EXPECT_EQ(Text(GetDlgItem(box, IDC_SCH_INPUT_PROMPT)), L"Please enter name for new sub-folder:");
               EXPECT_EQ(Text(GetDlgItem(box, IDC_SCH_INPUT_TEXT)), L"New Folder");
               SendMessageW(GetDlgItem(box, IDC_SCH_INPUT_TEXT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Reports"));
               PostMessageW(box, WM_COMMAND, IDOK, 0);
             });
  // Reports was made after Work but stands before it: the tree shows folders by name and not in
  // order of creation.
  EXPECT_EQ(TreeItems(), (std::vector<std::wstring>{L"\\", L"  Reports", L"  Work"}));
  EXPECT_TRUE(sched->FolderExists(u"\\Reports"));

  // \Work holds a task: Yes to the question, then the refusal.
  TreeView_SelectItem(tree, TreeItem(L"Work"));
  // The list follows the tree's selection; what that sets off is handled before the column is
  // read.
  Pump();
  EXPECT_EQ(Column(0), std::vector<std::wstring>{L"InWork"});
  std::wstring question, refusal;
  WithDriver([&] { Command(SchedulerCommand::acDeleteNode); },
             [&] {
               // The refusal opens only after the question has been answered with Yes, so the two
               // calls must stay in this order.
               question = Answer(L"Warning", IDYES);
               refusal = Answer(L"Task Scheduling Agent", IDOK);
             });
  EXPECT_EQ(question, L"This will delete selected folder! Continue?");
  // Searching backwards from position 0 can match only at the start, so this compares the
  // beginning. The error text after it comes from the scheduler and is left open.
  EXPECT_EQ(refusal.rfind(L"Could not delete folder!\r\nError: ", 0), 0u) << Utf16ToUtf8(U(refusal));
  EXPECT_TRUE(sched->FolderExists(u"\\Work"));
  EXPECT_EQ(TreeItems(), (std::vector<std::wstring>{L"\\", L"  Reports", L"  Work"}));

  // The empty one goes.
  TreeView_SelectItem(tree, TreeItem(L"Reports"));
  Pump();
  // Only the question is answered here. If a refusal came as well, the driver's clean-up would
  // close it and the next check would find the folder still there.
  WithDriver([&] { Command(SchedulerCommand::acDeleteNode); }, [&] { Answer(L"Warning", IDYES); });
  EXPECT_FALSE(sched->FolderExists(u"\\Reports"));
  EXPECT_EQ(TreeItems(), (std::vector<std::wstring>{L"\\", L"  Work"}));
}

TEST_F(SchedulerWindows, DeleteAsksAndRemovesTheTask) {
  Put(u"\\", u"Keep", TaskXml(u"k.exe", u"K", kBoot));
  Put(u"\\", u"Remove me", TaskXml(u"r.exe", u"R", kBoot));
  OpenTab();
  ASSERT_EQ(Column(0), (std::vector<std::wstring>{L"Keep", L"Remove me"}));
  SelectRow(1);
  Pump();
  std::wstring question;
  // First the answer No, which must leave both rows.
  WithDriver([&] { Command(SchedulerCommand::acDelete); }, [&] { question = Answer(L"Warning", IDNO); });
  EXPECT_EQ(question, L"Are you sure you want to delete the selected task(s)?");
  EXPECT_EQ(Column(0).size(), 2u);
  // The row is not selected again, so this also shows that the selection outlasts a refused
  // question.
  WithDriver([&] { Command(SchedulerCommand::acDelete); }, [&] { Answer(L"Warning", IDYES); });
  EXPECT_EQ(Column(0), std::vector<std::wstring>{L"Keep"});
  // An empty path means that the store has no file for the task, so the task is gone from the
  // store and not just from the list.
  EXPECT_TRUE(store->TaskFile(u"\\", u"Remove me").empty());
  EXPECT_FALSE(store->TaskFile(u"\\", u"Keep").empty());
}

// The options window's way: a sheet made by the factory entry, owned by its window.
TEST_F(SchedulerWindows, AFactorySheetGoesWithItsWindow) {
  Put(u"\\", u"Only", TaskXml(u"o.exe", u"O", kBoot));
  host = CreateHost();
  // This sheet is not kept in the fixture's `sheet`, so nothing but the destruction of its window
  // can clean it up.
  HWND made = vr::options::win::CreateSchedulerSheet(host, *sched);
  ASSERT_NE(made, nullptr);
  Pump();
  EXPECT_EQ(ListView_GetItemCount(GetDlgItem(made, IDC_SCH_LIST)), 1);
  // The hook on the scheduler serves as a sign of life of the tab: set while the tab exists, empty
  // again once its state is gone.
  EXPECT_TRUE(static_cast<bool>(sched->OnBeforeTaskAdded));
  DestroyWindow(host);
  host = nullptr;
  EXPECT_FALSE(IsWindow(made));
  EXPECT_FALSE(static_cast<bool>(sched->OnBeforeTaskAdded)) << "the tab's state went with its window";
  // The scheduler outlives the tab and must go on working without it; a hook left behind would be
  // called here on a tab that no longer exists.
  sched->Refresh();
  EXPECT_EQ(sched->Count(), 1);
}

// ---- the wizard ----

struct WizardDriver {
  // Set by Find, which has to succeed before the other members are used, since they look up their
  // controls from here.
  HWND frame = nullptr;
  std::string shots;  // name prefix of the screenshots, empty for none

  HWND Item(int id) {
    // GetDlgItem looks only at direct children, and the page controls lie one level deeper. So
    // each child of the frame is searched first, and then the frame itself for controls that sit
    // directly on it.
    for (HWND c = GetWindow(frame, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (HWND w = GetDlgItem(c, id)) return w;
    return GetDlgItem(frame, id);
  }
  bool Find() { return WaitFor([&] { return (frame = FindOwn(L"Scheduled task wizard")) != nullptr; }); }
  void Set(int id, const wchar_t* text) { SendMessageW(Item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)); }
  // Sent, so the click has been handled when this returns. It suits check boxes and radio buttons
  // that only change the page.
  void Click(int id) { SendMessageW(Item(id), BM_CLICK, 0, 0); }
  // Posted, so the driver goes on at once even when the button turns the page or closes the
  // wizard. The caller has to wait for the effect itself.
  void Press(int id) {
    HWND b = Item(id);
    PostMessageW(GetParent(b), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(b));
  }
  void Choose(int id, int index) {
    HWND combo = Item(id);
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // Setting the selection by message does not notify the combo box's parent, so the notification
    // a user's choice would cause is sent by hand; without it the wizard would not learn of the
    // change.
    SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  }
  void SetTime(int id, WORD y, WORD mo, WORD d, WORD h, WORD mi) {
    // The third field is the day of the week, left at 0; seconds and milliseconds are 0 as well.
    SYSTEMTIME st{y, mo, 0, d, h, mi, 0, 0};
    SendMessageW(Item(id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  }
  bool Visible(int id) { return IsWindowVisible(Item(id)); }
  bool NextEnabled() { return IsWindowEnabled(Item(IDC_NTW_NEXT)); }
  // Waits until the wizard's thread has handled what was sent before.
  void Sync() {
    DWORD_PTR r;
    SendMessageTimeoutW(frame, WM_NULL, 0, 0, SMTO_BLOCK, kWaitMs, &r);
  }
  // Next, then wait until the control `id` of the next page shows and the page is set up.
  bool NextTo(int id) {
    Press(IDC_NTW_NEXT);
    // The control can show while the page is still being filled. Sync returns only after that
    // handler has ended, so the caller does not read a page half set up. `id` must not be visible
    // on the page being left, or the wait would end before the page has turned.
    bool shown = WaitFor([&] { return Visible(id); });
    Sync();
    return shown;
  }
  void Shot(const std::string& page) {
    // The leading :: picks the free function; without it this would call itself. Prefix "wizard"
    // and page "3_name" at 96 dpi give "wizard_3_name_100".
    if (!shots.empty()) ::Shot(frame, shots + "_" + page + DpiSuffix());
  }
};

// Start page to the account page: a daily task every 2 days at 03:15 from 2030-06-01.
void DriveToAccount(WizardDriver& d, const wchar_t* name) {
  ASSERT_TRUE(d.Find());
  ASSERT_TRUE(WaitFor([&] { return d.Visible(IDC_NTW_LABEL1); }));
  d.Shot("1_start");
  ASSERT_TRUE(d.NextTo(IDC_NTW_CONFIRM_APP));
  d.Shot("2_custom_confirm");
  d.Click(IDC_NTW_CONFIRM_APP);
  // The field for the program shows only after the confirmation has been ticked, so it is waited
  // for before it is filled.
  ASSERT_TRUE(WaitFor([&] { return d.Visible(IDC_NTW_APP); }));
  d.Sync();
  d.Set(IDC_NTW_APP, L"C:\\windows\\notepad.exe");
  d.Set(IDC_NTW_PARAMS, L"C:\\notes.txt");
  d.Set(IDC_NTW_COMMENTS, L"Daily notes");
  d.Shot("2_custom");
  ASSERT_TRUE(d.NextTo(IDC_NTW_TASKNAME));
  EXPECT_FALSE(d.NextEnabled()) << "no name yet";
  d.Set(IDC_NTW_TASKNAME, name);
  // Entry 1 is the daily kind, so the next page shows the daily controls and not the weekly ones.
  d.Choose(IDC_NTW_TRIGGERTYPE, 1);
  EXPECT_TRUE(d.NextEnabled());
  d.Shot("3_name");
  ASSERT_TRUE(d.NextTo(IDC_NTW_DAILY_TIME));
  EXPECT_FALSE(d.Visible(IDC_NTW_WEEKLY_TIME));
  // Two controls share one start: the first gives the time and the second the date. Their other
  // halves, the day 2000-01-01 and the hour 12:00, must not get into the task, whose start becomes
  // 2030-06-01T03:15:00.
  d.SetTime(IDC_NTW_DAILY_TIME, 2000, 1, 1, 3, 15);
  d.SetTime(IDC_NTW_DAILY_DATE, 2030, 6, 1, 12, 0);
  d.Click(IDC_NTW_EVERY);
  d.Set(IDC_NTW_DAILY_INTERVAL, L"2");
  d.Shot("4_details_daily");
  ASSERT_TRUE(d.NextTo(IDC_NTW_ACCOUNT));
  d.Set(IDC_NTW_PASSWORD1, L"secret");
  // Differs from the first only in its capital letter, so a comparison that ignores case would
  // enable Next here.
  d.Set(IDC_NTW_PASSWORD2, L"Secret");
  EXPECT_FALSE(d.NextEnabled()) << "passwords differ in case";
  d.Set(IDC_NTW_PASSWORD2, L"secret");
  EXPECT_TRUE(d.NextEnabled());
  d.Shot("5_account");
}

// Runs the checking program that lies beside the test's executable on a task file and returns what
// it printed. Failures come back as text too, so that the comparison in the test shows the cause.
std::string RunTaskcheck(const fs::path& file) {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  fs::path tool = fs::path(exe).parent_path() / "taskcheck.exe";
  fs::path out = file;
  // Appends to the file name instead of adding a path part: "x" becomes "x.out" in the same
  // folder, which the teardown removes with the rest.
  out += ".out";
  // The TRUE makes the file's handle inheritable. Together with the TRUE in CreateProcessW it lets
  // the child write to the file as its standard output.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE outFile = CreateFileW(out.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (outFile == INVALID_HANDLE_VALUE) return "no output file";
  std::wstring cmd = L"\"" + tool.wstring() + L"\" \"" + file.wstring() + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = outFile;
  si.hStdError = outFile;
  PROCESS_INFORMATION pi{};
  // The command line is passed through data() because CreateProcessW may write to that buffer, so
  // it must not be a constant.
  BOOL started = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
  // The child has its own copy of the handle, so this one is not needed whether the start
  // succeeded or not.
  CloseHandle(outFile);
  if (!started) return "taskcheck could not be started";
  WaitForSingleObject(pi.hProcess, 30000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::ifstream in(out, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string s = ss.str();
  // Carriage returns are dropped, so that expected texts can be written with plain \n.
  s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
  return s;
}

TEST_F(SchedulerWindows, WizardCreatesADailyTaskThatTheTabLists) {
  OpenTab();
  std::wstring summary, trigger;
  WithDriver([&] { Command(SchedulerCommand::acNew); },
             [&] {
               WizardDriver d;
               d.shots = "wizard";
               DriveToAccount(d, L"Daily notes");
               ASSERT_TRUE(d.NextTo(IDC_NTW_RESULT));
               // The texts are read while the page is open and compared after WithDriver has
               // returned, when the window is gone.
               summary = Text(d.Item(IDC_NTW_RESULT));
               trigger = Text(d.Item(IDC_NTW_NEXTTIME));
               EXPECT_EQ(Text(d.Item(IDC_NTW_NEXT)), L"&Finish");
               EXPECT_FALSE(d.Visible(IDC_NTW_ADVANCED)) << "Task Scheduler 2.0 has no 1.0 pages";
               d.Shot("6_finish");
               // Filling in the pages must not write anything; the task is registered only by the
               // button pressed next.
               EXPECT_EQ(store->registrations, 0);
               // On the last page the same button finishes the wizard, so it is pressed by the id
               // of Next.
               d.Press(IDC_NTW_NEXT);
               EXPECT_TRUE(WaitFor([&] { return !IsWindow(d.frame); }));
             });
  EXPECT_EQ(summary, L"Daily notes");
  EXPECT_NE(trigger.find(L"every 2 days"), std::wstring::npos) << Utf16ToUtf8(U(trigger));
  EXPECT_EQ(Column(0), std::vector<std::wstring>{L"Daily notes"});

  fs::path file = store->TaskFile(u"\\", u"Daily notes");
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(RunTaskcheck(file), "1. At 3:15:00 AM every 2 days\nEQUAL\n");
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  // The file is parsed again from its bytes, so the checks below see what was stored and not what
  // the wizard still held in memory.
  TaskDefinition def = TaskDefinition::FromXmlBytes(ss.str());
  EXPECT_EQ(def.Text({"Triggers", "CalendarTrigger", "StartBoundary"}), u"2030-06-01T03:15:00");
  EXPECT_EQ(def.Text({"Actions", "Exec", "Command"}), u"C:\\windows\\notepad.exe");
  EXPECT_EQ(def.Text({"Actions", "Exec", "Arguments"}), u"C:\\notes.txt");
  EXPECT_EQ(def.Text({"RegistrationInfo", "Description"}), u"Daily notes");
  EXPECT_EQ(def.Text({"Principals", "Principal", "LogonType"}), u"Password");
}

TEST_F(SchedulerWindows, CancelOnTheLastPageCreatesNothing) {
  OpenTab();
  WithDriver([&] { Command(SchedulerCommand::acNew); },
             [&] {
               WizardDriver d;
               DriveToAccount(d, L"Never saved");
               // Goes through to the last page with everything filled in, so that Cancel is tried
               // at the point where one more press would have created the task.
               ASSERT_TRUE(d.NextTo(IDC_NTW_RESULT));
               d.Press(IDCANCEL);
               EXPECT_TRUE(WaitFor([&] { return !IsWindow(d.frame); }));
             });
  EXPECT_EQ(store->registrations, 0);
  EXPECT_TRUE(store->TaskFile(u"\\", u"Never saved").empty());
  EXPECT_TRUE(Column(0).empty());
}

// The other pages of the wizard for the screenshots: the detail panels of the other
// kinds, the session groups and the 1.0 finish page with "Advanced...".
TEST_F(SchedulerWindows, WizardPanelsOfEachKind) {
  OpenTab();
  WithDriver([&] { Command(SchedulerCommand::acNew); },
             [&] {
               WizardDriver d;
               d.shots = "wizard";
               ASSERT_TRUE(d.Find());
               ASSERT_TRUE(d.NextTo(IDC_NTW_CONFIRM_APP));
               d.Click(IDC_NTW_CONFIRM_APP);
               // No program is entered: with the confirmation ticked the wizard goes on without
               // one.
               ASSERT_TRUE(d.NextTo(IDC_NTW_TASKNAME));
               d.Set(IDC_NTW_TASKNAME, L"Panels");
               d.Choose(IDC_NTW_TRIGGERTYPE, 7);
               EXPECT_TRUE(d.Visible(IDC_NTW_GROUP_USER));
               EXPECT_TRUE(d.Visible(IDC_NTW_GROUP_COMPUTER));
               d.Shot("3_name_session");
               struct Kind {
                 // `entry` is the position in the list of trigger kinds, `shown` a control that
                 // only that kind's panel has, by which the driver knows that the right panel is
                 // up.
                 int entry, shown;
                 const char* name;
               };
               for (Kind k : {Kind{0, IDC_NTW_ONCE_DATE, "4_details_once"}, Kind{2, IDC_NTW_SUNDAY, "4_details_weekly"},
                              Kind{3, IDC_NTW_JAN, "4_details_monthly"}, Kind{11, IDC_NTW_SUBSCRIPTION, "4_details_event"}}) {
                 // Each round begins and ends on the page with the name, so the kinds can be
                 // changed without starting the wizard again.
                 d.Choose(IDC_NTW_TRIGGERTYPE, k.entry);
                 ASSERT_TRUE(d.NextTo(k.shown)) << k.name;
                 if (k.entry == 3) {
                   // The week and day lists belong to this choice, so it is made before they are
                   // checked.
                   d.Click(IDC_NTW_MONTHLY_DOW);
                   EXPECT_TRUE(IsWindowEnabled(d.Item(IDC_NTW_WHICH_WEEK)));
                   EXPECT_EQ(SendMessageW(d.Item(IDC_NTW_WHICH_WEEK), CB_GETCURSEL, 0, 0), 0) << "starts on First";
                   EXPECT_EQ(SendMessageW(d.Item(IDC_NTW_DAY_OF_WEEK), CB_GETCURSEL, 0, 0), 0) << "starts on Sunday";
                 }
                 // With nothing filled in, only entry 0 can go on; the weekly, monthly and event
                 // panels need a choice first.
                 EXPECT_EQ(d.NextEnabled(), k.entry == 0) << k.name;
                 d.Shot(k.name);
                 d.Press(IDC_NTW_BACK);
                 ASSERT_TRUE(WaitFor([&] { return d.Visible(IDC_NTW_TASKNAME); }));
                 d.Sync();
               }
               d.Press(IDCANCEL);
               EXPECT_TRUE(WaitFor([&] { return !IsWindow(d.frame); }));
             });
  EXPECT_EQ(store->registrations, 0);

  // Under Task Scheduler 1.0: seven kinds, and "Advanced..." on the last page.
  sched->UseTaskScheduler1Only = true;
  // Opened again after the flag was changed, so that the scheduler takes it into account.
  sched->Open();
  TTaskItem* created = nullptr;
  bool saved = false;
  // The wizard is called directly and not through the tab, which gives the test its two results:
  // whether a task was saved and which item it became.
  WithDriver([&] { saved = tasks::win::NewTask(host, *sched, created); },
             [&] {
               WizardDriver d;
               d.shots = "wizard1";
               ASSERT_TRUE(d.Find());
               // Here the start page leads straight to the page with the program field, without a
               // confirmation to tick, and the field may stay empty.
               ASSERT_TRUE(d.NextTo(IDC_NTW_APP));
               ASSERT_TRUE(d.NextTo(IDC_NTW_TASKNAME));
               EXPECT_EQ(SendMessageW(d.Item(IDC_NTW_TRIGGERTYPE), CB_GETCOUNT, 0, 0), 8);  // to "On connection to user session"
               d.Set(IDC_NTW_TASKNAME, L"Old style");
               d.Choose(IDC_NTW_TRIGGERTYPE, 4);
               // Entry 4 has no details to set, so the account page follows the name directly.
               ASSERT_TRUE(d.NextTo(IDC_NTW_ACCOUNT));
               d.Set(IDC_NTW_PASSWORD1, L"pw");
               d.Set(IDC_NTW_PASSWORD2, L"pw");
               ASSERT_TRUE(d.NextTo(IDC_NTW_RESULT));
               EXPECT_TRUE(d.Visible(IDC_NTW_ADVANCED));
               d.Shot("6_finish");
               d.Press(IDC_NTW_NEXT);
               EXPECT_TRUE(WaitFor([&] { return !IsWindow(d.frame); }));
             });
  EXPECT_TRUE(saved);
  // Checked with ASSERT because the next line reads through the pointer.
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->Name(), u"Old style");
}

}  // namespace
