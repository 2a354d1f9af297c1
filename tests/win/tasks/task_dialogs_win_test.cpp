// The task dialogs under Wine and Xvfb, driven through their controls as a user
// would (control messages and real mouse input) from a second thread while the
// dialog runs modal on the test's thread. The dialogs open tasks of the
// in-process scheduler linked into this program: Wine's Task Scheduler 2.0
// keeps no triggers or actions.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>
#include <functional>
#include <thread>

#include "task_dialogs_fixture.hpp"
#include "tasks/action_records.hpp"
#include "tasks/win/edit_task_action.hpp"
#include "tasks/win/props_dlg.hpp"
#include "tasks/win/props_dlg_ids.h"
#include "tasks/win/select_actions.hpp"
#include "tasks/win/select_monthly_settings_ids.h"
#include "tasks/win/task_account.hpp"
#include "win/support/clipboard.hpp"
#include "win/support/screenshots.hpp"
#include "tasks/win/edit_task_action_ids.h"
#include "tasks/win/edit_trigger.hpp"
#include "tasks/win/edit_trigger_ids.h"
#include "tasks/win/task20_properties.hpp"
#include "tasks/win/task20_properties_ids.h"
#include "tasks/win/task_account_ids.h"
#include "tasks/win/select_actions_ids.h"
#include "tasks/win/task_properties_dialog.hpp"
#include "platform/win/ui/dialog.hpp"
#include "tasks/win/xml_dlg.hpp"
#include "tasks/win/xml_dlg_ids.h"

using namespace vr;
using namespace vr::tasks;
using namespace vr::tasks::wintest;

namespace {

DWORD g_uiThread = 0;

// Polls `ready` every 20 ms for at most `ms`.
bool WaitFor(const std::function<bool()>& ready, int ms = 10000) {
  for (int waited = 0; waited < ms; waited += 20) {
    if (ready()) return true;
    Sleep(20);
  }
  return ready();
}

// A visible top-level window of the test's thread with this caption.
HWND FindDialog(const std::wstring& caption) {
  struct Search {
    std::wstring caption;
    HWND found = nullptr;
  } s{caption};
  EnumThreadWindows(
      g_uiThread,
      [](HWND h, LPARAM lp) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lp);
        wchar_t text[256] = {};
        GetWindowTextW(h, text, 255);
        if (IsWindowVisible(h) && s->caption == text) {
          s->found = h;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.found;
}

HWND WaitDialog(const std::wstring& caption) {
  HWND h = nullptr;
  WaitFor([&] { return (h = FindDialog(caption)) != nullptr; });
  return h;
}

// Whatever is still open on the test's thread is cancelled, so a failed step never hangs the test.
void CancelAll() {
  EnumThreadWindows(
      g_uiThread,
      [](HWND h, LPARAM) -> BOOL {
        if (IsWindowVisible(h)) PostMessageW(h, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
      },
      0);
}

void Press(HWND dialog, int id) { PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id))); }

// A real mouse click in the middle of a screen rectangle.
void RealClick(HWND root, POINT at) {
  // The window active in its own thread: the activation has been handled there,
  // not only asked for.
  SetForegroundWindow(root);
  EXPECT_TRUE(WaitFor([&] {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(root, nullptr), &info) && info.hwndActive == root;
  }));
  // Under Wine each move of the pointer also warps the X pointer, and the window's
  // thread turns the X server's answer into a pointer move when it next reads its
  // X events: later, to where that warp went. A press and release sent where the
  // pointer stood could land where an earlier click's warp took it back (the
  // release on the previous control, the press lost). So the press and the
  // release each carry their own position: a move that arrives late goes before
  // or after them, never decides where they land (the release moves the pointer
  // back first, so the pressed control takes it).
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  auto mouse = [&](POINT p, DWORD flags) {
    INPUT i{};
    i.type = INPUT_MOUSE;
    i.mi.dx = static_cast<LONG>((p.x * 65536LL + width / 2) / width);
    i.mi.dy = static_cast<LONG>((p.y * 65536LL + height / 2) / height);
    i.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    return i;
  };
  // A move from beside the point first: a pointer already resting there (a window
  // of an earlier run) would leave the click with the window it last saw below it.
  INPUT in[3] = {mouse({at.x - 3, at.y - 3}, 0), mouse(at, MOUSEEVENTF_LEFTDOWN), mouse(at, MOUSEEVENTF_LEFTUP)};
  SendInput(3, in, sizeof(INPUT));
}
void RealClick(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  RealClick(GetAncestor(control, GA_ROOT), POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

// Runs `show` (a modal dialog) here while `drive` works it from another thread.
template <typename Show>
auto Driven(Show show, const std::function<void()>& drive) {
  g_uiThread = GetCurrentThreadId();
  std::atomic<bool> finished{false};
  std::thread driver([&] {
    drive();
    finished = true;
  });
  // A watchdog: a driver that lost its way leaves nothing open.
  std::thread watchdog([&] {
    if (!WaitFor([&] { return finished.load(); }, 30000)) ADD_FAILURE() << "the driver did not finish";
    WaitFor([&] { return false; }, 200);
    for (int i = 0; i < 50 && !finished; ++i) CancelAll(), Sleep(100);
  });
  auto result = show();
  driver.join();
  watchdog.join();
  return result;
}

// Types a file name into a file dialog and confirms it.
std::wstring ThreadWindows() {
  std::wstring all;
  EnumThreadWindows(
      g_uiThread,
      [](HWND h, LPARAM lp) -> BOOL {
        wchar_t text[256] = {}, cls[64] = {};
        GetWindowTextW(h, text, 255);
        GetClassNameW(h, cls, 63);
        *reinterpret_cast<std::wstring*>(lp) += std::wstring(L"[") + cls + L"|" + text + L"|" +
                                                (IsWindowVisible(h) ? L"v" : L"h") + L"] ";
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  return all;
}

// With `replaceQuestion`, the file exists: the dialog's question whether to
// replace it is answered Yes and its text given back there.
bool ChooseFile(const std::wstring& title, const std::wstring& path, std::wstring* replaceQuestion = nullptr) {
  HWND fd = WaitDialog(title);
  if (!fd) {
    ADD_FAILURE() << "no file dialog among: " << Utf16ToUtf8(std::u16string(ThreadWindows().begin(), ThreadWindows().end()));
    return false;
  }
  // The file name field: the dialog's visible, writable edit field.
  HWND edit = nullptr;
  EnumChildWindows(
      fd,
      [](HWND h, LPARAM lp) -> BOOL {
        wchar_t cls[32] = {};
        GetClassNameW(h, cls, 31);
        if (_wcsicmp(cls, L"Edit") == 0 && IsWindowVisible(h) && !(GetWindowLongW(h, GWL_STYLE) & ES_READONLY)) {
          *reinterpret_cast<HWND*>(lp) = h;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&edit));
  if (!edit) {
    ADD_FAILURE() << "no file name field";
    return false;
  }
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
  PostMessageW(fd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(fd, IDOK)));
  if (replaceQuestion) {
    // The question is a message box the file dialog owns.
    struct Search {
      HWND owner, found = nullptr;
    } q{fd};
    WaitFor([&] {
      EnumThreadWindows(
          g_uiThread,
          [](HWND h, LPARAM lp) -> BOOL {
            auto* q = reinterpret_cast<Search*>(lp);
            if (IsWindowVisible(h) && GetWindow(h, GW_OWNER) == q->owner) q->found = h;
            return !q->found;
          },
          reinterpret_cast<LPARAM>(&q));
      return q.found != nullptr;
    });
    if (!q.found) {
      ADD_FAILURE() << "no question whether to replace the file";
    } else {
      wchar_t text[512] = {};
      GetDlgItemTextW(q.found, 0xFFFF, text, 511);
      *replaceQuestion = text;
      PostMessageW(q.found, WM_COMMAND, IDYES, 0);
    }
  }
  if (WaitFor([&] { return !IsWindow(fd) || !IsWindowVisible(fd); })) return true;
  std::wstring all = ThreadWindows();
  ADD_FAILURE() << "the file dialog stayed open: " << Utf16ToUtf8(std::u16string(all.begin(), all.end()));
  return false;
}

// Confirms the message box the dialog shows, and gives back its text (with a
// screenshot name, pictured first).
std::wstring ConfirmMessage(const char* shot = nullptr) {
  HWND box = WaitDialog(L"Vantorel");
  if (!box) return L"(no message)";
  if (shot) vr::testsupport::ShotWindow(box, shot);
  wchar_t text[512] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 511);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  WaitFor([&] { return !IsWindow(box); });
  return text;
}

// The clipboard's Unicode text, read by a window that opens it (nullptr: this thread).
std::wstring ClipboardText(HWND opener = nullptr) {
  std::wstring text;
  if (!OpenClipboard(opener)) return L"(clipboard not opened)";
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT))
    if (auto* t = static_cast<const wchar_t*>(GlobalLock(h))) text = t, GlobalUnlock(h);
  CloseClipboard();
  return text;
}

// Puts text on the clipboard the plain way.
void SetClipboardTo(const std::u16string& text) {
  ASSERT_TRUE(vr::testsupport::SetClipboardTo(std::wstring(text.begin(), text.end())));
}

// The names in a folder, sorted.
std::vector<std::wstring> FolderEntries(const std::filesystem::path& folder) {
  std::vector<std::wstring> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().wstring());
  std::sort(names.begin(), names.end());
  return names;
}

// A window of another thread that holds the clipboard open until it is let go.
class ClipboardHolder {
 public:
  ClipboardHolder() {
    window_ = CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    held_ = window_ && OpenClipboard(window_);
  }
  ~ClipboardHolder() { Release(); }
  bool Held() const { return held_; }
  // What the clipboard holds, read while it is held.
  std::wstring Text() const {
    std::wstring text;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT))
      if (auto* t = static_cast<const wchar_t*>(GlobalLock(h))) text = t, GlobalUnlock(h);
    return text;
  }
  void Release() {
    if (held_) CloseClipboard(), held_ = false;
    if (window_) DestroyWindow(window_), window_ = nullptr;
  }

 private:
  HWND window_ = nullptr;
  bool held_ = false;
};

class TaskDialogsWin : public ::testing::Test {
 protected:
  InProcessTasks tasks;
};

TEST_F(TaskDialogsWin, TheTriggerEditorChangesExactlyTheDaysOfAWeeklyTrigger) {
  TTaskItem& task = tasks.Load("dialog_rich_task.xml", u"Rotate");
  std::string fixture = ReadBytes(FixturePath("dialog_rich_task.xml"));
  bool ok = Driven([&] { return win::EditTrigger(task.Triggers()[0]); },
                   [&] {
                     HWND d = WaitDialog(L"Edit Trigger");
                     ASSERT_TRUE(d);
                     vr::testsupport::ShotWindow(d, "edit_trigger_weekly");
                     HWND wednesday = GetDlgItem(d, IDC_ET_SUNDAY + 3), friday = GetDlgItem(d, IDC_ET_SUNDAY + 5);
                     ASSERT_TRUE(IsWindowVisible(wednesday));
                     RealClick(wednesday);
                     EXPECT_TRUE(WaitFor([&] { return SendMessageW(wednesday, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
                     SendMessageW(friday, BM_CLICK, 0, 0);
                     EXPECT_EQ(SendMessageW(friday, BM_GETCHECK, 0, 0), BST_UNCHECKED);
                     Press(d, IDOK);
                   });
  ASSERT_TRUE(ok);
  task.Save();
  std::string expected = fixture;
  expected.replace(expected.find("<Monday />"), 10, "<Monday /><Wednesday />");
  expected.replace(expected.find("<Friday />"), 10, "");
  EXPECT_EQ(XmlDifference(TaskDefinition::FromXmlBytes(expected).Root(),
                          TaskDefinition::FromXmlBytes(tasks.StoredBytes(u"Rotate")).Root()),
            "");
}

TEST_F(TaskDialogsWin, AnActionAddedAndThenCancelledLeavesNoAction) {
  TTaskItem& task = tasks.Load("dialog_rich_task.xml", u"Rotate");
  std::string stored = tasks.StoredBytes(u"Rotate");
  std::u16string inMemory = task.GetTaskDefinition()->Xml();
  int listed = 0;
  bool ok = Driven([&] { return win::EditTask20(task); },
                   [&] {
                     HWND d = WaitDialog(L"Rotate Properties (LOCALHOST)");
                     ASSERT_TRUE(d);
                     vr::testsupport::ShotWindow(d, "task20_general");
                     // The "Actions" tab.
                     SendMessageW(GetDlgItem(d, IDC_T20_TABS), TCM_SETCURFOCUS, 2, 0);
                     HWND actions = GetDlgItem(d, IDC_T20_ACTIONS);
                     EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(actions) != FALSE; }));
                     Press(d, IDC_T20_ACTION_NEW);
                     HWND a = WaitDialog(L"New Action");
                     ASSERT_TRUE(a);
                     EXPECT_FALSE(IsWindowEnabled(GetDlgItem(a, IDOK)));
                     vr::testsupport::ShotWindow(a, "edit_action_new");
                     SendDlgItemMessageW(a, IDC_EA_EXE_NAME, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"C:\\Tools\\added.exe"));
                     EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(a, IDOK)) != FALSE; }));
                     Press(a, IDOK);
                     EXPECT_TRUE(WaitFor([&] { return SendMessageW(actions, LVM_GETITEMCOUNT, 0, 0) == 5; }));
                     listed = static_cast<int>(SendMessageW(actions, LVM_GETITEMCOUNT, 0, 0));
                     vr::testsupport::ShotWindow(d, "task20_actions");
                     for (int page : {3, 4}) {
                       SendMessageW(GetDlgItem(d, IDC_T20_TABS), TCM_SETCURFOCUS, page, 0);
                       vr::testsupport::ShotWindow(d, page == 3 ? "task20_conditions" : "task20_settings");
                     }
                     Press(d, IDCANCEL);
                   });
  EXPECT_FALSE(ok);
  EXPECT_EQ(listed, 5);  // the new action was listed before Cancel
  EXPECT_EQ(task.ActionsCount(), 4);
  EXPECT_EQ(task.GetTaskDefinition()->Xml(), inMemory);
  EXPECT_EQ(tasks.StoredBytes(u"Rotate"), stored);
}

TEST_F(TaskDialogsWin, TheXmlDialogExportsATaskAndImportsItUnderANewName) {
  TTaskItem& task = tasks.Load("dialog_rich_task.xml", u"Backup");
  std::filesystem::path file = tasks.root / "exported.xml";
  std::wstring fileName = file.wstring();
  std::filesystem::path ownTmp = tasks.root / "exported.xml.tmp";
  std::vector<std::wstring> foldersBefore;
  std::wstring message, empty, copied, loaded;
  bool viewed = Driven([&] { return win::ShowTaskXml(*tasks.scheduler, &task); },
                       [&] {
                         HWND d = WaitDialog(L"View / Export Task XML");
                         ASSERT_TRUE(d);
                         EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, IDC_XD_IMPORT)));
                         wchar_t name[128] = {};
                         GetDlgItemTextW(d, IDC_XD_NAME, name, 127);
                         EXPECT_STREQ(name, L"Backup - Copy");
                         vr::testsupport::ShotWindow(d, "xml_view");
                         // "Save XML" saves only while the clipboard holds text.
                         OpenClipboard(d), EmptyClipboard(), CloseClipboard();
                         Press(d, IDC_XD_SAVE);
                         empty = ConfirmMessage();
                         Press(d, IDC_XD_COPY);
                         copied = ConfirmMessage();
                         // A file of the user's own named like the target and ".tmp" stays as it was.
                         std::ofstream(ownTmp, std::ios::binary) << "the user's own file";
                         foldersBefore = FolderEntries(tasks.root);
                         Press(d, IDC_XD_SAVE);
                         EXPECT_TRUE(ChooseFile(L"Enregistrer le presse-papiers", fileName));
                         message = ConfirmMessage();
                         Press(d, IDCANCEL);
                       });
  EXPECT_FALSE(viewed);
  EXPECT_EQ(empty, L"Aucun texte trouv\u00e9 dans le presse-papiers.");
  EXPECT_EQ(copied, L"ClipBoard saved successfully!");
  EXPECT_EQ(message, L"File saved successfully!");
  std::string bytes = ReadBytes(file);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(ReadBytes(ownTmp), "the user's own file");
  std::vector<std::wstring> expectedAfter = foldersBefore;
  expectedAfter.push_back(L"exported.xml");
  std::sort(expectedAfter.begin(), expectedAfter.end());
  EXPECT_EQ(FolderEntries(tasks.root), expectedAfter);  // no temporary file left behind

  // taskcheck reads the exported file back unchanged.
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"\"" + std::filesystem::path(self).parent_path().wstring() + L"\\taskcheck.exe\" \"" + fileName + L"\"\"";
  std::string out;
  if (FILE* p = _wpopen(command.c_str(), L"rb")) {
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    _pclose(p);
  }
  EXPECT_NE(out.find("EQUAL"), std::string::npos) << out;

  bool imported = Driven([&] { return win::ShowTaskXml(*tasks.scheduler, nullptr); },
                         [&] {
                           HWND d = WaitDialog(L"Import Task from XML");
                           ASSERT_TRUE(d);
                           EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, IDC_XD_SAVE)));
                           vr::testsupport::ShotWindow(d, "xml_import");
                           Press(d, IDC_XD_LOAD);
                           OpenClipboard(d), EmptyClipboard(), CloseClipboard();
                           EXPECT_TRUE(ChooseFile(L"S\u00e9lectionnez un fichier XML \u00e0 copier", fileName));
                           loaded = ConfirmMessage();
                           SendDlgItemMessageW(d, IDC_XD_NAME, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Backup imported"));
                           Press(d, IDC_XD_IMPORT);
                           EXPECT_TRUE(WaitFor([&] { return !IsWindow(d); }));
                         });
  EXPECT_TRUE(imported);
  EXPECT_EQ(loaded, L"The contents of the XML file have been copied to the clipboard!");
  // The clipboard holds the file's text.
  std::wstring clip;
  if (OpenClipboard(nullptr)) {
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
      if (auto* text = static_cast<const wchar_t*>(GlobalLock(h))) clip = text, GlobalUnlock(h);
    }
    CloseClipboard();
  }
  EXPECT_NE(clip.find(L"<Task"), std::wstring::npos);
  // The same task, registered for the current user.
  TaskDefinition expected = TaskDefinition::FromXmlBytes(tasks.StoredBytes(u"Backup"));
  wchar_t user[260] = {};
  DWORD size = 260;
  GetUserNameW(user, &size);
  expected.SetText({"Principals", "Principal", "UserId"}, std::u16string(user, user + wcslen(user)));
  EXPECT_EQ(XmlDifference(expected.Root(), TaskDefinition::FromXmlBytes(tasks.StoredBytes(u"Backup imported")).Root()),
            "");
}

// While another window holds the clipboard open, "Copy to ClipBoard" and "Load
// Xml" say that the copy failed, never that it succeeded, and the clipboard
// keeps what it held; the loaded file still reaches the editor.
TEST_F(TaskDialogsWin, TheXmlWindowSaysWhenTheClipboardCannotTakeTheCopy) {
  TTaskItem& task = tasks.Load("dialog_rich_task.xml", u"Backup");
  SetClipboardTo(u"held before");
  std::wstring copyFailed, heldDuringCopy, copied;
  EXPECT_FALSE(Driven([&] { return win::ShowTaskXml(*tasks.scheduler, &task); }, [&] {
    HWND d = WaitDialog(L"View / Export Task XML");
    ASSERT_TRUE(d);
    ClipboardHolder holder;
    ASSERT_TRUE(holder.Held());
    Press(d, IDC_XD_COPY);
    copyFailed = ConfirmMessage("xml_copy_failed");
    heldDuringCopy = holder.Text();
    holder.Release();
    Press(d, IDC_XD_COPY);  // let go: the copy goes through
    copied = ConfirmMessage();
    Press(d, IDCANCEL);
  }));
  EXPECT_EQ(copyFailed.rfind(L"The XML could not be copied to the clipboard.\nThe clipboard cannot be opened", 0), 0u)
      << Utf16ToUtf8(std::u16string(copyFailed.begin(), copyFailed.end()));
  EXPECT_EQ(heldDuringCopy, L"held before");
  EXPECT_EQ(copied, L"ClipBoard saved successfully!");
  EXPECT_NE(ClipboardText().find(L"<Task"), std::wstring::npos);

  SetClipboardTo(u"held before");
  std::wstring loadFailed, heldDuringLoad, editor;
  const std::filesystem::path loaded = tasks.root / "group.xml";
  std::ofstream(loaded, std::ios::binary) << ReadBytes(FixturePath("dialog_group_task.xml"));
  std::wstring fixture = loaded.wstring();
  EXPECT_FALSE(Driven([&] { return win::ShowTaskXml(*tasks.scheduler, nullptr); }, [&] {
    HWND d = WaitDialog(L"Import Task from XML");
    ASSERT_TRUE(d);
    ClipboardHolder holder;
    ASSERT_TRUE(holder.Held());
    Press(d, IDC_XD_LOAD);
    EXPECT_TRUE(ChooseFile(L"S\u00e9lectionnez un fichier XML \u00e0 copier", fixture));
    loadFailed = ConfirmMessage("xml_load_copy_failed");
    heldDuringLoad = holder.Text();
    holder.Release();
    wchar_t text[4096] = {};
    GetDlgItemTextW(d, IDC_XD_XML, text, 4095);
    editor = text;
    Press(d, IDCANCEL);
  }));
  EXPECT_EQ(loadFailed.rfind(L"The XML file was loaded, but it could not be copied to the clipboard.\n", 0), 0u)
      << Utf16ToUtf8(std::u16string(loadFailed.begin(), loadFailed.end()));
  EXPECT_EQ(heldDuringLoad, L"held before");
  EXPECT_NE(editor.find(L"<GroupId>S-1-5-32-545</GroupId>"), std::wstring::npos);
  EXPECT_EQ(ClipboardText(), L"held before");
}

// Every other dialog opens from its template and Cancel leaves things as they were.
TEST_F(TaskDialogsWin, EveryDialogOpensAndCancelLeavesThingsAsTheyWere) {
  TTaskItem& task = tasks.Load("dialog_rich_task.xml", u"Rotate");
  std::u16string before = task.GetTaskDefinition()->Xml();
  auto shootAndCancel = [](const wchar_t* caption, const char* shot) {
    return [=] {
      HWND d = WaitDialog(caption);
      ASSERT_TRUE(d) << shot;
      vr::testsupport::ShotWindow(d, shot);
      Press(d, IDCANCEL);
    };
  };
  EXPECT_FALSE(Driven([&] { return win::EditTrigger(task.Triggers()[2]); }, [&] {
    HWND d = WaitDialog(L"Edit Trigger");
    ASSERT_TRUE(d);
    vr::testsupport::ShotWindow(d, "edit_trigger_monthly_dow");
    wchar_t text[64] = {};
    GetDlgItemTextW(d, IDC_ET_DOW_WEEKS, text, 63);
    EXPECT_STREQ(text, L"Last");
    Press(d, IDC_ET_DOW_DAYS_EDIT);
    HWND s = WaitDialog(L"Select");
    ASSERT_TRUE(s);
    vr::testsupport::ShotWindow(s, "select_monthly_weekdays");
    Press(s, IDCANCEL);
    WaitFor([&] { return !IsWindow(s); });
    Press(d, IDCANCEL);
  }));
  EXPECT_FALSE(Driven([&] { return win::EditTrigger(task.Triggers()[3]); }, shootAndCancel(L"Edit Trigger", "edit_trigger_logon")));
  EXPECT_FALSE(Driven([&] { return win::EditTrigger(task.Triggers()[4]); }, shootAndCancel(L"Edit Trigger", "edit_trigger_session")));
  EXPECT_EQ(task.GetTaskDefinition()->Xml(), before);

  std::u16string user = u"HARBEX\\svc", password = u"stored";
  EXPECT_FALSE(Driven([&] { return win::EditAccount(user, password, false); }, [&] {
    HWND d = WaitDialog(L"Task Account Details");
    ASSERT_TRUE(d);
    // "Show password" does not show a password handed in.
    SendDlgItemMessageW(d, 104, BM_CLICK, 0, 0);
    EXPECT_NE(SendDlgItemMessageW(d, 103, EM_GETPASSWORDCHAR, 0, 0), 0);
    vr::testsupport::ShotWindow(d, "task_account");
    Press(d, IDCANCEL);
  }));
  EXPECT_EQ(password, u"stored");
  EXPECT_EQ(Driven([&] { return win::ShowSelectActions(); }, shootAndCancel(L"Select Action", "select_actions")), IDCANCEL);

  std::unique_ptr<TActionRecord> mail = ReadActionRecord(task.GetTaskDefinition()->Actions()[2], 3);
  EXPECT_FALSE(Driven([&] { return win::EditAction(mail, false); }, [&] {
    HWND d = WaitDialog(L"Edit Action");
    ASSERT_TRUE(d);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDOK)));
    vr::testsupport::ShotWindow(d, "edit_action_email");
    Press(d, IDCANCEL);
  }));
}

// The task properties window: an action added through the action choice and then
// Cancel leaves the task as it was; every tab of both interfaces, looked at.
TEST_F(TaskDialogsWin, ThePropertiesWindowUndoesAnAddedActionOnCancel) {
  TTaskItem& task = tasks.Load("dialog_rich_task.xml", u"Rotate");
  std::u16string inMemory = task.GetTaskDefinition()->Xml();
  std::string stored = tasks.StoredBytes(u"Rotate");
  int rows = 0;
  auto shootTabs = [](HWND d, const char* prefix) {
    const char* names[] = {"task", "schedule", "settings", "custom"};
    for (int page = 0; page < 4; ++page) {
      SendMessageW(GetDlgItem(d, IDC_PD_TABS), TCM_SETCURFOCUS, page, 0);
      vr::testsupport::ShotWindow(d, (std::string(prefix) + names[page]).c_str());
    }
    SendMessageW(GetDlgItem(d, IDC_PD_TABS), TCM_SETCURFOCUS, 0, 0);
  };
  bool ok = Driven([&] { return win::EditTaskProperties(task); },
                   [&] {
                     HWND d = WaitDialog(L"Rotate Properties");
                     ASSERT_TRUE(d);
                     shootTabs(d, "props20_");
                     HWND grid = GetDlgItem(d, IDC_PD_ACTIONS);
                     EXPECT_EQ(SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0), 4);
                     Press(d, IDC_PD_ADD_ACTION);
                     HWND s = WaitDialog(L"Select Action");
                     ASSERT_TRUE(s);
                     SendDlgItemMessageW(s, 101, BM_CLICK, 0, 0);  // "Send E-Mail"
                     Press(s, IDOK);
                     EXPECT_TRUE(WaitFor([&] { return SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0) == 5; }));
                     rows = static_cast<int>(SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0));
                     EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, IDC_PD_MAIL_FROM)));
                     vr::testsupport::ShotWindow(d, "props20_added_mail");
                     Press(d, IDCANCEL);
                   });
  EXPECT_FALSE(ok);
  EXPECT_EQ(rows, 5);
  EXPECT_EQ(task.GetTaskDefinition()->Xml(), inMemory);
  EXPECT_EQ(tasks.StoredBytes(u"Rotate"), stored);

  // The 1.0 panels, on a work item of the in-process Task Scheduler 1.0.
  InProcessTasks legacy;
  TTaskItem* item = &legacy.UseTaskScheduler1(u"Legacy", u"C:\\windows\\notepad.exe");
  item->SetIdleTime({10, 5});
  item->Save();
  EXPECT_TRUE(Driven([&] { return win::EditTaskProperties(*item); },
                     [&] {
                       HWND d = WaitDialog(L"Legacy Properties");
                       ASSERT_TRUE(d);
                       EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, IDC_PD_APPLICATION)));
                       EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, IDC_PD_ACTIONS)));
                       shootTabs(d, "props10_");
                       SendDlgItemMessageW(d, IDC_PD_PARAMETERS, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"/a"));
                       EXPECT_EQ(GetDlgItemInt(d, IDC_PD_DEADLINE, nullptr, FALSE), 5u);
                       EXPECT_EQ(SendDlgItemMessageW(d, IDC_PD_DEADLINE_UD, UDM_GETPOS32, 0, 0), 5);
                       Press(d, IDOK);
                     }));
  item->Activate();
  EXPECT_EQ(item->Parameters(), u"/a");
  EXPECT_EQ(item->IdleTime().wDeadlineMinutes, 5);
}

// The text of a combo box's selected entry.
std::wstring ComboText(HWND combo) {
  int i = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
  if (i < 0) return {};
  wchar_t text[256] = {};
  SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
  return text;
}

// A message box on the test's thread, or none, once the dialog `d` has handled
// what was sent to it before: a box the handler shows runs its own loop, which
// answers this message too.
HWND MessageBoxAfter(HWND d) {
  SendMessageW(d, WM_NULL, 0, 0);
  return FindDialog(L"Vantorel");
}

const char kDailyTask[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Task version="1.2" xmlns="http://schemas.microsoft.com/windows/2004/02/mit/task">
  <Triggers>
    <CalendarTrigger>
      <StartBoundary>2024-01-01T03:00:00</StartBoundary>
      <ScheduleByDay><DaysInterval>1</DaysInterval></ScheduleByDay>
    </CalendarTrigger>
  </Triggers>
  <Principals>
    <Principal id="Author"><UserId>HARBEX\admin</UserId><LogonType>InteractiveToken</LogonType></Principal>
  </Principals>
  <Settings><IdleSettings><StopOnIdleEnd>true</StopOnIdleEnd></IdleSettings></Settings>
  <Actions Context="Author"><Exec><Command>C:\Tools\nightly.exe</Command></Exec></Actions>
</Task>)";

// "&Every" on a daily trigger enables the interval: the task runs every 3 days.
// The idle items of the flags follow "Start if the computer is idle", and "Add"
// with nothing chosen in "Select Action" shows no error.
TEST_F(TaskDialogsWin, ThePropertiesWindowSetsADailyTriggerToEveryThreeDays) {
  TTaskItem& task = tasks.LoadXml(kDailyTask, u"Nightly");
  std::u16string runTime;
  bool ok = Driven([&] { return win::EditTaskProperties(task); },
                   [&] {
                     HWND d = WaitDialog(L"Nightly Properties");
                     ASSERT_TRUE(d);
                     // "Select Action": Cancel unchecks every choice; OK then gives -1, which is no failure.
                     HWND grid = GetDlgItem(d, IDC_PD_ACTIONS);
                     Press(d, IDC_PD_ADD_ACTION);
                     HWND sel = WaitDialog(L"Select Action");
                     ASSERT_TRUE(sel);
                     Press(sel, IDCANCEL);
                     EXPECT_TRUE(WaitFor([&] { return !IsWindow(sel); }));
                     Press(d, IDC_PD_ADD_ACTION);
                     sel = WaitDialog(L"Select Action");
                     ASSERT_TRUE(sel);
                     for (int id : {IDC_SA_APPLICATION, IDC_SA_MAIL, IDC_SA_MESSAGE})
                       EXPECT_EQ(SendDlgItemMessageW(sel, id, BM_GETCHECK, 0, 0), BST_UNCHECKED);
                     Press(sel, IDOK);
                     EXPECT_TRUE(WaitFor([&] { return !IsWindow(sel); }));
                     HWND box = MessageBoxAfter(d);
                     EXPECT_FALSE(box) << "an error box after OK with nothing chosen";
                     if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
                     EXPECT_EQ(SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0), 1);

                     // Settings: items 7 and 8 refuse their toggle while item 6 is unchecked.
                     SendMessageW(GetDlgItem(d, IDC_PD_TABS), TCM_SETCURFOCUS, 2, 0);
                     HWND flags = GetDlgItem(d, IDC_PD_VISTA_FLAGS);
                     EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(flags) != FALSE; }));
                     auto checked = [&](int item) { return ListView_GetCheckState(flags, item) != FALSE; };
                     EXPECT_FALSE(checked(6));
                     EXPECT_TRUE(checked(7));  // "Stop on idle end", as stored
                     ListView_SetCheckState(flags, 7, FALSE);
                     ListView_SetCheckState(flags, 8, TRUE);
                     EXPECT_TRUE(checked(7));
                     EXPECT_FALSE(checked(8));
                     vr::testsupport::ShotWindow(d, "props20_idle_items_dimmed");
                     ListView_SetCheckState(flags, 6, TRUE);
                     ListView_SetCheckState(flags, 8, TRUE);
                     EXPECT_TRUE(checked(8));
                     ListView_SetCheckState(flags, 8, FALSE);
                     ListView_SetCheckState(flags, 6, FALSE);

                     // Schedule: the daily panel; "&Every" enables the interval.
                     SendMessageW(GetDlgItem(d, IDC_PD_TABS), TCM_SETCURFOCUS, 1, 0);
                     HWND every = GetDlgItem(d, IDC_PD_EVERY), interval = GetDlgItem(d, IDC_PD_DAILY_INTERVAL);
                     EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(every) != FALSE; }));
                     EXPECT_FALSE(IsWindowEnabled(interval));
                     wchar_t last[128] = {};
                     GetDlgItemTextW(d, IDC_PD_LAST_RUN, last, 127);
                     runTime = std::u16string(last, last + wcslen(last));
                     RealClick(every);
                     // The window's thread enables the edit, then the up-down: both are waited for.
                     HWND intervalUpDown = GetDlgItem(d, IDC_PD_DAILY_INTERVAL_UD);
                     EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(interval) && IsWindowEnabled(intervalUpDown); }));
                     SendMessageW(interval, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"3"));
                     vr::testsupport::ShotWindow(d, "props20_daily_every");
                     Press(d, IDOK);
                     EXPECT_TRUE(WaitFor([&] { return !IsWindow(d); }));
                   });
  EXPECT_TRUE(ok);
  EXPECT_EQ(runTime, u"Last Run Time: Never");
  TaskDefinition stored = TaskDefinition::FromXmlBytes(tasks.StoredBytes(u"Nightly"));
  EXPECT_EQ(stored.Text({"Triggers", "CalendarTrigger", "ScheduleByDay", "DaysInterval"}), u"3");
  EXPECT_EQ(stored.Text({"Triggers", "CalendarTrigger", "StartBoundary"}), u"2024-01-01T03:00:00");
  EXPECT_EQ(stored.Text({"Settings", "IdleSettings", "StopOnIdleEnd"}), u"true");
  EXPECT_EQ(stored.Text({"Actions", "Exec", "Command"}), u"C:\\Tools\\nightly.exe");
}

// "Run whether user is logged or not" in the 2.0 properties window: a user
// without a password gets a message and the window stays open; the SYSTEM
// account from the account editor registers the task as the system account.
TEST_F(TaskDialogsWin, TheSystemAccountFromThe20PropertiesWindow) {
  TTaskItem& task = tasks.Load("dialog_rich_task.xml", u"Rotate");
  std::wstring missing;
  bool ok = Driven([&] { return win::EditTask20(task); },
                   [&] {
                     HWND d = WaitDialog(L"Rotate Properties (LOCALHOST)");
                     ASSERT_TRUE(d);
                     HWND whether = GetDlgItem(d, IDC_T20_WHETHER_LOGGED);
                     RealClick(whether);
                     EXPECT_TRUE(WaitFor([&] { return SendMessageW(whether, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
                     Press(d, IDOK);
                     HWND a = WaitDialog(L"Task Account Details");
                     ASSERT_TRUE(a);
                     SendDlgItemMessageW(a, IDC_TA_USER, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"HARBEX\\svc"));
                     Press(a, IDOK);
                     EXPECT_TRUE(WaitFor([&] { return !IsWindow(a); }));
                     missing = ConfirmMessage();
                     EXPECT_TRUE(IsWindow(d));
                     Press(d, IDC_T20_CHANGE_ACCOUNT);
                     a = WaitDialog(L"Task Account Details");
                     ASSERT_TRUE(a);
                     HWND system = GetDlgItem(a, IDC_TA_USE_SYSTEM);
                     EXPECT_TRUE(IsWindowEnabled(system));
                     RealClick(system);
                     EXPECT_TRUE(WaitFor([&] { return SendMessageW(system, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
                     EXPECT_TRUE(WaitFor([&] { return !IsWindowEnabled(GetDlgItem(a, IDC_TA_USER)); }));
                     vr::testsupport::ShotWindow(a, "task_account_system");
                     Press(a, IDOK);
                     EXPECT_TRUE(WaitFor([&] { return !IsWindow(a); }));
                     Press(d, IDOK);
                     EXPECT_TRUE(WaitFor([&] { return !IsWindow(d); }));
                   });
  EXPECT_TRUE(ok);
  EXPECT_NE(missing.find(L"password"), std::wstring::npos) << Utf16ToUtf8(std::u16string(missing.begin(), missing.end()));
  TaskDefinition stored = TaskDefinition::FromXmlBytes(tasks.StoredBytes(u"Rotate"));
  EXPECT_EQ(stored.Text({"Principals", "Principal", "UserId"}), u"System");
  EXPECT_EQ(LogonTypeOfPrincipal(stored.Principal(false)), TTaskLogonType::tltServiceAccount);
  EXPECT_EQ(tasks.store->accounts[u"\\rotate"].user, u"");
  EXPECT_FALSE(tasks.store->accounts[u"\\rotate"].credentialsStored);
}

// Fills the account editor the dialog opened and confirms it.
void AnswerAccount(const wchar_t* user, const wchar_t* password) {
  HWND a = WaitDialog(L"Task Account Details");
  ASSERT_TRUE(a);
  SendDlgItemMessageW(a, IDC_TA_USER, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(user));
  SendDlgItemMessageW(a, IDC_TA_PASSWORD, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(password));
  RealClick(GetDlgItem(a, IDOK));
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(a); }));
}

// Waits for the dialog to close; one that stays open is a failure, told with
// the message it shows, and is cancelled so that the test goes on.
void ExpectClosed(HWND d) {
  if (WaitFor([&] { return !IsWindow(d); })) return;
  std::wstring shown = FindDialog(L"Vantorel") ? ConfirmMessage() : L"";
  ADD_FAILURE() << "the dialog stayed open; its message: " << Utf16ToUtf8(std::u16string(shown.begin(), shown.end()));
  Press(d, IDCANCEL);
}

// The message of an OK the dialog refused, answered; the dialog is still open and is
// then cancelled.
std::wstring ExpectRefused(HWND d) {
  std::wstring shown = ConfirmMessage();
  EXPECT_TRUE(IsWindowVisible(d)) << "the dialog closed at its refusal";
  Press(d, IDCANCEL);
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(d); }));
  return shown;
}

std::wstring ItemText(HWND dialog, int id) {
  wchar_t text[256] = {};
  GetDlgItemTextW(dialog, id, text, 255);
  return text;
}

// The local date as the task XML writes it ("2026-05-06").
std::u16string LocalDateText() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  char text[16];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", st.wYear, st.wMonth, st.wDay);
  return Utf8ToUtf16(text);
}

std::vector<std::u16string> ActionKinds(const TaskDefinition& d) {
  std::vector<std::u16string> kinds;
  for (pugi::xml_node a : d.Actions()) kinds.push_back(Utf8ToUtf16(LocalName(a)));
  return kinds;
}

// The 2.0 properties window, by clicks: two actions deleted, "Start the task
// only if computer is idle for:" ticked with its lists untouched, "Run whether
// user is logged or not" with a password the Task Scheduler refuses; the window
// stays open, the right password is given and the second OK saves exactly what
// the window shows.
TEST_F(TaskDialogsWin, The20PropertiesWindowSavesWhatItShowsAfterARefusedPassword) {
  std::string xml = ReadBytes(FixturePath("dialog_rich_task.xml"));
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"<RunOnlyIfIdle>true", "<RunOnlyIfIdle>false"},
                                 {"<Duration>PT5M</Duration>", ""},
                                 {"<WaitTimeout>PT1H</WaitTimeout>", ""}})
    xml.replace(xml.find(from), from.size(), to);
  TTaskItem& task = tasks.LoadXml(xml, u"Rotate");
  tasks.store->wrongPasswords.insert(u"wrong");
  std::wstring refused;
  bool ok = Driven([&] { return win::EditTask20(task); },
                   [&] {
                     HWND d = WaitDialog(L"Rotate Properties (LOCALHOST)");
                     ASSERT_TRUE(d);
                     HWND tabs = GetDlgItem(d, IDC_T20_TABS);
                     SendMessageW(tabs, TCM_SETCURFOCUS, 3, 0);
                     HWND idle = GetDlgItem(d, IDC_T20_IDLE_ONLY);
                     EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(idle) != FALSE; }));
                     RealClick(idle);
                     EXPECT_TRUE(WaitFor([&] { return SendMessageW(idle, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
                     EXPECT_EQ(ComboText(GetDlgItem(d, IDC_T20_IDLE_START)), L"10 minutes");
                     EXPECT_EQ(ComboText(GetDlgItem(d, IDC_T20_WAIT_IDLE)), L"1 hour");

                     SendMessageW(tabs, TCM_SETCURFOCUS, 2, 0);
                     HWND list = GetDlgItem(d, IDC_T20_ACTIONS), del = GetDlgItem(d, IDC_T20_ACTION_DELETE);
                     for (int row : {2, 0}) {  // the e-mail, then the first program
                       ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
                       EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(del) && IsWindowEnabled(del); }));
                       RealClick(del);
                       HWND q = WaitDialog(L"Vantorel");
                       ASSERT_TRUE(q);
                       PostMessageW(q, WM_COMMAND, IDYES, 0);
                       EXPECT_TRUE(WaitFor([&] { return !IsWindow(q); }));
                     }
                     EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);

                     SendMessageW(tabs, TCM_SETCURFOCUS, 0, 0);
                     HWND whether = GetDlgItem(d, IDC_T20_WHETHER_LOGGED);
                     EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(whether) != FALSE; }));
                     RealClick(whether);
                     EXPECT_TRUE(WaitFor([&] { return SendMessageW(whether, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
                     RealClick(GetDlgItem(d, IDOK));
                     AnswerAccount(L"HARBEX\\svc", L"wrong");
                     refused = ConfirmMessage();
                     EXPECT_TRUE(IsWindow(d));
                     RealClick(GetDlgItem(d, IDC_T20_CHANGE_ACCOUNT));
                     AnswerAccount(L"HARBEX\\svc", L"pw");
                     RealClick(GetDlgItem(d, IDOK));
                     ExpectClosed(d);
                   });
  EXPECT_TRUE(ok);
  EXPECT_NE(refused.find(L"[EOleSysError]"), std::wstring::npos) << Utf16ToUtf8(std::u16string(refused.begin(), refused.end()));
  TaskDefinition stored = TaskDefinition::FromXmlBytes(tasks.StoredBytes(u"Rotate"));
  EXPECT_EQ(ActionKinds(stored), (std::vector<std::u16string>{u"ComHandler", u"Exec"}));
  EXPECT_EQ(stored.Text({"Actions", "Exec", "Command"}), u"C:\\Tools\\notify.exe");
  EXPECT_EQ(stored.Text({"Settings", "RunOnlyIfIdle"}), u"true");
  EXPECT_EQ(stored.Text({"Settings", "IdleSettings", "WaitTimeout"}), u"PT10M");  // "10 minutes"
  EXPECT_EQ(stored.Text({"Settings", "IdleSettings", "Duration"}), u"PT1H");      // "1 hour"
  EXPECT_EQ(LogonTypeOfPrincipal(stored.Principal(false)), TTaskLogonType::tltPassword);
  EXPECT_TRUE(tasks.store->accounts[u"\\rotate"].credentialsStored);
}

// An account given with "Change User or Group..." while "Run only when user is
// logged on" is checked runs with the user's interactive token: no password kept.
TEST_F(TaskDialogsWin, AnAccountForRunOnlyWhenLoggedOnIsSavedAsTheRadioShows) {
  TTaskItem& task = tasks.Load("dialog_rich_task.xml", u"Rotate");
  bool ok = Driven([&] { return win::EditTask20(task); },
                   [&] {
                     HWND d = WaitDialog(L"Rotate Properties (LOCALHOST)");
                     ASSERT_TRUE(d);
                     EXPECT_EQ(SendDlgItemMessageW(d, IDC_T20_LOGGED_ON, BM_GETCHECK, 0, 0), BST_CHECKED);
                     RealClick(GetDlgItem(d, IDC_T20_CHANGE_ACCOUNT));
                     AnswerAccount(L"HARBEX\\svc", L"pw");
                     RealClick(GetDlgItem(d, IDOK));
                     ExpectClosed(d);
                   });
  EXPECT_TRUE(ok);
  TaskDefinition stored = TaskDefinition::FromXmlBytes(tasks.StoredBytes(u"Rotate"));
  EXPECT_EQ(stored.Text({"Principals", "Principal", "UserId"}), u"HARBEX\\svc");
  EXPECT_EQ(LogonTypeOfPrincipal(stored.Principal(false)), TTaskLogonType::tltInteractiveToken);
  EXPECT_FALSE(tasks.store->accounts[u"\\rotate"].credentialsStored);
}

// OK in the 2.0 properties window, clicked with nothing changed, reaches the
// Task Scheduler: the task is registered again as it was, SYSTEM, S4U and a
// user's interactive token each keeping its account and logon.
TEST_F(TaskDialogsWin, OkInThe20PropertiesWindowSavesAlsoWithNothingChanged) {
  const std::pair<const char*, const wchar_t*> cases[] = {{"dialog_system_task.xml", L"Cleanup"},
                                                          {"dialog_s4u_task.xml", L"Backup"},
                                                          {"dialog_rich_task.xml", L"Rotate"}};
  for (const auto& [fixture, name] : cases) {
    std::u16string taskName(name, name + wcslen(name));
    TTaskItem& task = tasks.Load(fixture, taskName);
    std::string bytes = tasks.StoredBytes(taskName);
    TTaskLogonType logon = LogonTypeOfPrincipal(TaskDefinition::FromXmlBytes(bytes).Principal(false));
    std::u16string account = task.AccountName();
    int registrations = tasks.store->registrations;
    bool ok = Driven([&] { return win::EditTask20(task); },
                     [&] {
                       HWND d = WaitDialog(std::wstring(name) + L" Properties (LOCALHOST)");
                       ASSERT_TRUE(d);
                       RealClick(GetDlgItem(d, IDOK));
                       ExpectClosed(d);
                     });
    EXPECT_TRUE(ok) << fixture;
    EXPECT_EQ(tasks.store->registrations, registrations + 1) << fixture;
    TaskDefinition stored = TaskDefinition::FromXmlBytes(tasks.StoredBytes(taskName));
    EXPECT_EQ(XmlDifference(TaskDefinition::FromXmlBytes(bytes).Root(), stored.Root()), "") << fixture;
    EXPECT_EQ(LogonTypeOfPrincipal(stored.Principal(false)), logon) << fixture;
    EXPECT_EQ(task.AccountName(), account) << fixture;
  }
}

// A password task whose password the Task Scheduler no longer takes: OK with
// nothing changed reports the refusal in the window, which stays open with the
// task as it was; the new password given there saves it.
TEST_F(TaskDialogsWin, The20PropertiesWindowReportsAPasswordNoLongerTaken) {
  std::string xml = ReadBytes(FixturePath("dialog_rich_task.xml"));
  const std::string interactive = "<LogonType>InteractiveToken", password = "<LogonType>Password";
  xml.replace(xml.find(interactive), interactive.size(), password);
  tasks.store->RegisterTask(u"\\", u"Rotate", TaskDefinition::FromXmlBytes(xml).Xml(), kTaskCreateOrUpdate,
                            u"HARBEX\\admin", u"old", static_cast<int32_t>(TTaskLogonType::tltPassword));
  TTaskItem& task = *tasks.scheduler->ActivateTask(u"Rotate");
  task.Activate();
  task.SetAccountInformation(u"HARBEX\\admin", u"old", u"");  // the item holds the password
  tasks.store->wrongPasswords.insert(u"old");                   // changed since
  std::string bytes = tasks.StoredBytes(u"Rotate");
  std::u16string inMemory = task.GetTaskDefinition()->Xml();
  int registrations = tasks.store->registrations;
  std::wstring refused;
  bool stayedOpen = false;
  bool ok = Driven([&] { return win::EditTask20(task); },
                   [&] {
                     HWND d = WaitDialog(L"Rotate Properties (LOCALHOST)");
                     ASSERT_TRUE(d);
                     EXPECT_EQ(SendDlgItemMessageW(d, IDC_T20_WHETHER_LOGGED, BM_GETCHECK, 0, 0), BST_CHECKED);
                     RealClick(GetDlgItem(d, IDOK));
                     if (WaitDialog(L"Vantorel")) vr::testsupport::Screenshot("task20_password_refused");
                     refused = ConfirmMessage("task20_password_refused_box");
                     stayedOpen = IsWindowVisible(d) != FALSE;
                     EXPECT_EQ(tasks.StoredBytes(u"Rotate"), bytes);
                     RealClick(GetDlgItem(d, IDC_T20_CHANGE_ACCOUNT));
                     AnswerAccount(L"HARBEX\\admin", L"new");
                     RealClick(GetDlgItem(d, IDOK));
                     ExpectClosed(d);
                   });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(stayedOpen);
  EXPECT_NE(refused.find(L"[EOleSysError]"), std::wstring::npos) << Utf16ToUtf8(std::u16string(refused.begin(), refused.end()));
  EXPECT_EQ(tasks.store->registrations, registrations + 1);  // the refused OK registered nothing
  TaskDefinition stored = TaskDefinition::FromXmlBytes(tasks.StoredBytes(u"Rotate"));
  EXPECT_EQ(XmlDifference(TaskDefinition::FromXml(inMemory).Root(), stored.Root()), "");
  EXPECT_EQ(LogonTypeOfPrincipal(stored.Principal(false)), TTaskLogonType::tltPassword);
  EXPECT_TRUE(tasks.store->accounts[u"\\rotate"].credentialsStored);
}

// A trigger of a kind this library does not know, edited through the 2.0
// properties window: the trigger editor shows it as a one-time trigger, the
// start picked there reaches the saved task's start boundary, and nothing else
// of the task changes.
TEST_F(TaskDialogsWin, AStartPickedForAnUnknownTriggerKindIsSaved) {
  TTaskItem& task = tasks.Load("custom_trigger.xml", u"Custom");
  TaskDefinition before = TaskDefinition::FromXmlBytes(tasks.StoredBytes(u"Custom"));
  bool oneTime = false;
  bool ok = Driven([&] { return win::EditTask20(task); },
                   [&] {
                     HWND d = WaitDialog(L"Custom Properties (LOCALHOST)");
                     ASSERT_TRUE(d);
                     SendMessageW(GetDlgItem(d, IDC_T20_TABS), TCM_SETCURFOCUS, 1, 0);
                     HWND list = GetDlgItem(d, IDC_T20_TRIGGERS), edit = GetDlgItem(d, IDC_T20_TRIGGER_EDIT);
                     ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
                     EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(edit) && IsWindowEnabled(edit); }));
                     RealClick(edit);
                     HWND e = WaitDialog(L"Edit Trigger");
                     ASSERT_TRUE(e);
                     oneTime = SendDlgItemMessageW(e, IDC_ET_ONETIME, BM_GETCHECK, 0, 0) == BST_CHECKED;
                     SYSTEMTIME date{2030, 6, 5, 7, 0, 0, 0, 0}, time{2000, 1, 6, 1, 9, 5, 0, 0};
                     SendDlgItemMessageW(e, IDC_ET_START_DATE, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&date));
                     SendDlgItemMessageW(e, IDC_ET_START_TIME, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
                     RealClick(GetDlgItem(e, IDOK));
                     ExpectClosed(e);
                     RealClick(GetDlgItem(d, IDOK));
                     ExpectClosed(d);
                   });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(oneTime);
  TaskDefinition stored = TaskDefinition::FromXmlBytes(tasks.StoredBytes(u"Custom"));
  pugi::xml_node trigger = stored.Triggers()[0];
  pugi::xml_node boundary = FindChild(trigger, "StartBoundary");
  EXPECT_EQ(NodeText(boundary), u"2030-06-07T09:05:00");
  trigger.remove_child(boundary);
  EXPECT_EQ(XmlDifference(before.Root(), stored.Root()), "");
}

// The properties window, by clicks: OK on a task that is not to run only while
// its user is logged on opens the account editor with the task's account and no
// password; a refused password keeps the window open and the second OK asks
// again and saves exactly the remaining actions; the weekly trigger written back
// begins today. A group task asks for a group; Cancel there keeps the group.
TEST_F(TaskDialogsWin, ThePropertiesWindowAsksForTheAccountWheneverItSaves) {
  TTaskItem& task = tasks.Load("dialog_rich_task.xml", u"Rotate");
  tasks.store->wrongPasswords.insert(u"wrong");
  std::u16string dayBefore = LocalDateText();
  std::wstring shownUser, shownPassword, refused;
  bool ok = Driven([&] { return win::EditTaskProperties(task); },
                   [&] {
                     HWND d = WaitDialog(L"Rotate Properties");
                     ASSERT_TRUE(d);
                     HWND grid = GetDlgItem(d, IDC_PD_ACTIONS);
                     RealClick(GetDlgItem(d, IDC_PD_DELETE_ACTION));  // row 1, the first program
                     EXPECT_TRUE(WaitFor([&] { return SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0) == 3; }));

                     HWND tabs = GetDlgItem(d, IDC_PD_TABS);
                     SendMessageW(tabs, TCM_SETCURFOCUS, 1, 0);
                     HWND wednesday = GetDlgItem(d, IDC_PD_SUNDAY + 3);
                     EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(wednesday) != FALSE; }));
                     RealClick(wednesday);
                     EXPECT_TRUE(WaitFor([&] { return SendMessageW(wednesday, BM_GETCHECK, 0, 0) == BST_CHECKED; }));

                     SendMessageW(tabs, TCM_SETCURFOCUS, 2, 0);
                     HWND flags = GetDlgItem(d, IDC_PD_VISTA_FLAGS);
                     EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(flags) != FALSE; }));
                     ListView_SetCheckState(flags, 12, FALSE);  // "Start Only when user logged on"

                     RealClick(GetDlgItem(d, IDOK));
                     HWND a = WaitDialog(L"Task Account Details");
                     ASSERT_TRUE(a);
                     shownUser = ItemText(a, IDC_TA_USER), shownPassword = ItemText(a, IDC_TA_PASSWORD);
                     AnswerAccount(L"HARBEX\\svc", L"wrong");
                     refused = ConfirmMessage();
                     EXPECT_TRUE(IsWindow(d));
                     RealClick(GetDlgItem(d, IDOK));
                     AnswerAccount(L"HARBEX\\svc", L"pw");
                     ExpectClosed(d);
                   });
  std::u16string dayAfter = LocalDateText();
  EXPECT_TRUE(ok);
  EXPECT_EQ(shownUser, L"HARBEX\\admin");
  EXPECT_EQ(shownPassword, L"");
  EXPECT_NE(refused.find(L"[EOleSysError]"), std::wstring::npos) << Utf16ToUtf8(std::u16string(refused.begin(), refused.end()));
  TaskDefinition stored = TaskDefinition::FromXmlBytes(tasks.StoredBytes(u"Rotate"));
  EXPECT_EQ(ActionKinds(stored), (std::vector<std::u16string>{u"ComHandler", u"SendEmail", u"Exec"}));
  EXPECT_EQ(stored.Text({"Actions", "Exec", "Command"}), u"C:\\Tools\\notify.exe");
  EXPECT_EQ(LogonTypeOfPrincipal(stored.Principal(false)), TTaskLogonType::tltPassword);
  pugi::xml_node weekly = stored.Triggers()[0];
  EXPECT_TRUE(FindChild(FindChild(FindChild(weekly, "ScheduleByWeek"), "DaysOfWeek"), "Wednesday"));
  std::u16string start = NodeText(FindChild(weekly, "StartBoundary"));
  std::u16string day = start.substr(0, 10);
  EXPECT_TRUE(day == dayBefore || day == dayAfter) << Utf16ToUtf8(start);
  EXPECT_EQ(start.substr(10), u"T22:00:15+01:00");

  TTaskItem& group = tasks.Load("dialog_group_task.xml", u"Welcome");
  std::wstring label;
  ok = Driven([&] { return win::EditTaskProperties(group); },
              [&] {
                HWND d = WaitDialog(L"Welcome Properties");
                ASSERT_TRUE(d);
                SendMessageW(GetDlgItem(d, IDC_PD_TABS), TCM_SETCURFOCUS, 3, 0);
                SendDlgItemMessageW(d, IDC_PD_COMMENTS, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"changed"));
                RealClick(GetDlgItem(d, IDOK));
                HWND a = WaitDialog(L"Task Account Details");
                ASSERT_TRUE(a);
                label = ItemText(a, IDC_TA_USER_LABEL), shownUser = ItemText(a, IDC_TA_USER);
                EXPECT_FALSE(IsWindowVisible(GetDlgItem(a, IDC_TA_PASSWORD)));
                vr::testsupport::ShotWindow(a, "task_account_group_on_ok");
                RealClick(GetDlgItem(a, IDCANCEL));
                ExpectClosed(d);
              });
  EXPECT_TRUE(ok);
  EXPECT_EQ(label, L"Group ID:");
  EXPECT_EQ(shownUser, L"S-1-5-32-545");
  stored = TaskDefinition::FromXmlBytes(tasks.StoredBytes(u"Welcome"));
  EXPECT_EQ(stored.Text({"RegistrationInfo", "Description"}), u"changed");
  EXPECT_EQ(LogonTypeOfPrincipal(stored.Principal(false)), TTaskLogonType::tltGroup);
  EXPECT_EQ(group.AccountName(), u"S-1-5-32-545");
}

// The registered task's XML with one edit of its text (each `from` must occur).
std::string EditedXml(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << "no " << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A task of the in-process scheduler registered with a password logon: it holds
// no password once read back, as a task read from the Task Scheduler does.
TTaskItem& LoadPasswordTask(InProcessTasks& tasks, const std::u16string& name) {
  std::string xml = EditedXml(ReadBytes(FixturePath("dialog_rich_task.xml")), "InteractiveToken", "Password");
  tasks.store->RegisterTask(u"\\", name, TaskDefinition::FromXmlBytes(xml).Xml(), kTaskCreateOrUpdate,
                            u"HARBEX\\admin", u"secret", static_cast<int32_t>(TTaskLogonType::tltPassword));
  TTaskItem* item = tasks.scheduler->ActivateTask(name);
  item->Activate();
  return *item;
}

// OK in the properties window saves the task whenever it is pressed, also with
// nothing edited: the shown weekly trigger begins today; a task that does not
// run only while its user is logged on opens the account editor, and Cancel
// there keeps the account and saving goes on. A save the Task Scheduler then
// refuses (a password task whose password the item does not hold) is reported
// in the window, which stays open, and the task stays as it was.
TEST_F(TaskDialogsWin, ThePropertiesWindowSavesOnOkWithNothingEdited) {
  struct Case {
    const char* what;
    std::function<TTaskItem&()> load;
    bool asksForAccount, saved;
  };
  const Case cases[] = {
      {"logged on", [&]() -> TTaskItem& { return tasks.Load("dialog_rich_task.xml", u"Untouched"); }, false, true},
      {"group", [&]() -> TTaskItem& { return tasks.Load("dialog_group_task.xml", u"Untouched"); }, true, true},
      {"password", [&]() -> TTaskItem& { return LoadPasswordTask(tasks, u"Untouched"); }, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTaskItem& task = c.load();
    std::string before = tasks.StoredBytes(u"Untouched");
    int registrations = tasks.store->registrations;
    std::u16string dayBefore = LocalDateText();
    bool asked = false;
    std::wstring shown;
    bool ok = Driven([&] { return win::EditTaskProperties(task); },
                     [&] {
                       HWND d = WaitDialog(L"Untouched Properties");
                       ASSERT_TRUE(d);
                       Press(d, IDOK);
                       if (c.asksForAccount) {
                         HWND a = WaitDialog(L"Task Account Details");
                         asked = a != nullptr;
                         ASSERT_TRUE(a);
                         Press(a, IDCANCEL);
                         EXPECT_TRUE(WaitFor([&] { return !IsWindow(a); }));
                       }
                       if (c.saved) {
                         ExpectClosed(d);
                         return;
                       }
                       shown = ExpectRefused(d);
                     });
    std::u16string dayAfter = LocalDateText();
    EXPECT_EQ(ok, c.saved);
    EXPECT_EQ(asked, c.asksForAccount);
    if (c.saved) {
      EXPECT_EQ(tasks.store->registrations, registrations + 1);
      TaskDefinition stored = TaskDefinition::FromXmlBytes(tasks.StoredBytes(u"Untouched"));
      TaskDefinition read = TaskDefinition::FromXmlBytes(before);
      if (LocalName(read.Triggers()[0]) == std::string("CalendarTrigger") &&
          FindChild(read.Triggers()[0], "ScheduleByWeek")) {
        std::u16string start = NodeText(FindChild(stored.Triggers()[0], "StartBoundary"));
        std::u16string day = start.substr(0, 10);
        EXPECT_TRUE(day == dayBefore || day == dayAfter) << Utf16ToUtf8(start);
        SetNodeText(FindChild(read.Triggers()[0], "StartBoundary"), start);
      }
      EXPECT_EQ(XmlDifference(read.Root(), stored.Root()), "");
    } else {
      EXPECT_NE(shown.find(L"[EOleSysError]"), std::wstring::npos) << Utf16ToUtf8(std::u16string(shown.begin(), shown.end()));
      EXPECT_EQ(tasks.StoredBytes(u"Untouched"), before);
    }
    tasks.scheduler->DeleteTask(u"Untouched");
  }
}

// OK in the account editor with a user and no password, for a task that does
// not run only while its user is logged on: a password task is refused with the
// message, the window stays open and the registered task as it was (Cancel
// then closes it); an S4U task needs no password: the window closes and the
// task keeps its S4U logon, registered for the user entered without a password.
TEST_F(TaskDialogsWin, ThePropertiesWindowRefusesAUserWithoutAPasswordButAnS4UTaskKeepsItsLogon) {
  struct Case {
    const char* what;
    std::function<TTaskItem&()> load;
    const wchar_t* shownUser;  // the task's account, offered in the editor
    bool refused;
  };
  const Case cases[] = {
      {"password", [&]() -> TTaskItem& { return LoadPasswordTask(tasks, u"Account"); }, L"HARBEX\\admin", true},
      {"S4U", [&]() -> TTaskItem& { return tasks.Load("dialog_s4u_task.xml", u"Account"); }, L"HARBEX\\backup",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTaskItem& task = c.load();
    std::string before = tasks.StoredBytes(u"Account");
    int registrations = tasks.store->registrations;
    std::wstring shownUser, shownPassword, refused;
    std::string storedAtRefusal;
    bool openAtRefusal = false;
    bool ok = Driven([&] { return win::EditTaskProperties(task); },
                     [&] {
                       HWND d = WaitDialog(L"Account Properties");
                       ASSERT_TRUE(d);
                       SendMessageW(GetDlgItem(d, IDC_PD_TABS), TCM_SETCURFOCUS, 3, 0);
                       SendDlgItemMessageW(d, IDC_PD_COMMENTS, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"changed"));
                       Press(d, IDOK);
                       HWND a = WaitDialog(L"Task Account Details");
                       ASSERT_TRUE(a);
                       shownUser = ItemText(a, IDC_TA_USER), shownPassword = ItemText(a, IDC_TA_PASSWORD);
                       SendDlgItemMessageW(a, IDC_TA_USER, WM_SETTEXT, 0,
                                           reinterpret_cast<LPARAM>(L"HARBEX\\operator"));
                       Press(a, IDOK);
                       EXPECT_TRUE(WaitFor([&] { return !IsWindow(a); }));
                       if (!c.refused) {
                         ExpectClosed(d);
                         return;
                       }
                       WaitDialog(L"Vantorel");
                       openAtRefusal = IsWindow(d) && IsWindowVisible(d);
                       storedAtRefusal = tasks.StoredBytes(u"Account");
                       refused = ExpectRefused(d);
                     });
    EXPECT_EQ(ok, !c.refused);
    EXPECT_EQ(shownUser, c.shownUser);
    EXPECT_EQ(shownPassword, L"");
    auto& account = tasks.store->accounts[u"\\account"];
    if (c.refused) {
      EXPECT_EQ(refused, L"A task that runs whether the user is logged on or not needs the account's password.");
      EXPECT_TRUE(openAtRefusal);
      EXPECT_EQ(storedAtRefusal, before);
      EXPECT_EQ(tasks.StoredBytes(u"Account"), before);
      EXPECT_EQ(tasks.store->registrations, registrations);
      EXPECT_EQ(account.user, u"HARBEX\\admin");
      EXPECT_TRUE(account.credentialsStored);
    } else {
      EXPECT_EQ(tasks.store->registrations, registrations + 1);
      TaskDefinition stored = TaskDefinition::FromXmlBytes(tasks.StoredBytes(u"Account"));
      EXPECT_EQ(stored.Text({"RegistrationInfo", "Description"}), u"changed");
      EXPECT_EQ(stored.Text({"Principals", "Principal", "UserId"}), u"HARBEX\\operator");
      EXPECT_EQ(LogonTypeOfPrincipal(stored.Principal(false)), TTaskLogonType::tltS4U);
      EXPECT_EQ(account.user, u"HARBEX\\operator");
      EXPECT_FALSE(account.credentialsStored);
    }
    tasks.scheduler->DeleteTask(u"Account");
  }
}

// "Import as New Task" for XML that asks for a password, S4U or a token or
// password, with a user and no password left in the account editor: the
// password task is refused with the message, the window stays open and nothing
// is imported (with the password, the second try imports it); the S4U task
// keeps its logon for the user entered; the token or password task runs with
// the user's token.
TEST_F(TaskDialogsWin, TheXmlImportKeepsTheLogonOfAUserWithoutAPassword) {
  struct Case {
    const char* logon;
    bool refused;
    TTaskLogonType stored;
  };
  const Case cases[] = {
      {"Password", true, TTaskLogonType::tltPassword},
      {"S4U", false, TTaskLogonType::tltS4U},
      {"InteractiveTokenOrPassword", false, TTaskLogonType::tltInteractiveToken},
  };
  wchar_t current[260] = {};
  DWORD size = 260;
  GetUserNameW(current, &size);
  for (const Case& c : cases) {
    std::u16string xml = TaskDefinition::FromXmlBytes(EditedXml(ReadBytes(FixturePath("dialog_s4u_task.xml")),
                                                                "<LogonType>S4U", std::string("<LogonType>") + c.logon))
                             .Xml();
    std::u16string name = u"Imported " + Utf8ToUtf16(c.logon);
    int registrations = tasks.store->registrations;
    std::wstring shownUser, shownPassword, refused;
    bool openAtRefusal = false, storedAtRefusal = true;
    int registeredAtRefusal = -1;
    bool imported = Driven([&] { return win::ShowTaskXml(*tasks.scheduler, nullptr); }, [&] {
      HWND d = WaitDialog(L"Import Task from XML");
      ASSERT_TRUE(d);
      SendDlgItemMessageW(d, IDC_XD_NAME, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(std::wstring(name.begin(), name.end()).c_str()));
      SendDlgItemMessageW(d, IDC_XD_XML, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(std::wstring(xml.begin(), xml.end()).c_str()));
      Press(d, IDC_XD_IMPORT);
      HWND a = WaitDialog(L"Task Account Details");
      ASSERT_TRUE(a);
      shownUser = ItemText(a, IDC_TA_USER);
      shownPassword = ItemText(a, IDC_TA_PASSWORD);
      AnswerAccount(L"HARBEX\\operator", L"");
      if (c.refused) {
        refused = ConfirmMessage("xml_import_password_needed");
        openAtRefusal = IsWindow(d) && IsWindowVisible(d);
        storedAtRefusal = !tasks.store->TaskFile(u"\\", name).empty();
        registeredAtRefusal = tasks.store->registrations;
        Press(d, IDC_XD_IMPORT);
        AnswerAccount(L"HARBEX\\operator", L"pw");
      }
      ExpectClosed(d);
    });
    EXPECT_TRUE(imported) << c.logon;
    EXPECT_EQ(shownUser, current) << c.logon;
    EXPECT_EQ(shownPassword, L"") << c.logon;
    if (c.refused) {
      EXPECT_EQ(refused, L"A task that runs whether the user is logged on or not needs the account's password.");
      EXPECT_TRUE(openAtRefusal);
      EXPECT_FALSE(storedAtRefusal) << "imported at the refusal";
      EXPECT_EQ(registeredAtRefusal, registrations) << "registered at the refusal";
    }
    TaskDefinition stored = TaskDefinition::FromXmlBytes(tasks.StoredBytes(name));
    EXPECT_EQ(stored.Text({"Principals", "Principal", "UserId"}), u"HARBEX\\operator") << c.logon;
    EXPECT_EQ(LogonTypeOfPrincipal(stored.Principal(false)), c.stored) << c.logon;
    EXPECT_EQ(tasks.store->accounts[u"\\" + AsciiLowerCase(name)].credentialsStored, c.refused) << c.logon;
  }
}

// A task whose XML cannot be read: the error with the reason, and the XML
// window is never shown.
TEST_F(TaskDialogsWin, TheXmlWindowIsNotShownWhenTheTasksXmlCannotBeRead) {
  TTaskItem& task = tasks.Load("dialog_rich_task.xml", u"Backup");
  tasks.scheduler->UseTaskScheduler1Only = true;
  std::wstring shown;
  bool windowAtMessage = true, windowAfter = true;
  auto xmlWindow = [] {
    HWND w = FindDialog(L"View / Export Task XML");
    return w ? w : FindDialog(L"Task XML");
  };
  bool viewed = Driven([&] { return win::ShowTaskXml(*tasks.scheduler, &task); }, [&] {
    HWND box = WaitDialog(L"Vantorel");
    ASSERT_TRUE(box);
    windowAtMessage = xmlWindow() != nullptr;
    shown = ConfirmMessage("xml_read_failed");
    // Nothing opens after the message either (one that does is closed).
    HWND late = nullptr;
    windowAfter = WaitFor([&] { return (late = xmlWindow()) != nullptr; }, 1000);
    if (late) Press(late, IDCANCEL);
  });
  EXPECT_FALSE(viewed);
  EXPECT_FALSE(windowAtMessage);
  EXPECT_FALSE(windowAfter);
  EXPECT_EQ(shown, L"Unable to read the task's XML definition.\n"
                   L"Use of Task Service 2.0 API is required! (Be sure to set UseTaskScheduler1Only to False)");
}

// "Save XML" over a file that exists: the dialog asks whether to replace it; Yes
// replaces it with the task's XML, and nothing else is left in the folder.
TEST_F(TaskDialogsWin, SaveXmlReplacesAnExistingFile) {
  TTaskItem& task = tasks.Load("dialog_rich_task.xml", u"Backup");
  const std::filesystem::path folder = tasks.root / "exports";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "backup.xml";
  std::ofstream(file, std::ios::binary) << "an older export, longer than nothing";
  const std::vector<std::wstring> before = FolderEntries(folder);
  SetClipboardTo(u"any text");
  std::wstring question, message;
  EXPECT_FALSE(Driven([&] { return win::ShowTaskXml(*tasks.scheduler, &task); }, [&] {
    HWND d = WaitDialog(L"View / Export Task XML");
    ASSERT_TRUE(d);
    Press(d, IDC_XD_SAVE);
    EXPECT_TRUE(ChooseFile(L"Enregistrer le presse-papiers", file.wstring(), &question));
    message = ConfirmMessage();
    Press(d, IDCANCEL);
  }));
  EXPECT_NE(question.find(L"replace"), std::wstring::npos)
      << Utf16ToUtf8(std::u16string(question.begin(), question.end()));
  EXPECT_EQ(message, L"File saved successfully!");
  EXPECT_EQ(ReadBytes(file), tasks.StoredBytes(u"Backup"));  // the task's XML as the Task Scheduler keeps it
  EXPECT_EQ(FolderEntries(folder), before);  // no temporary file left behind
}

// "Run with highest privileges": shown under 2.0, enabled only for an
// administrator (a disabled box is unchecked) and written only when enabled;
// hidden under 1.0. A task with the highest level that someone else made stays
// as it is for a user who is no administrator: the unchecked box is not written,
// and the Task Scheduler refuses that user the level, which the window reports.
TEST_F(TaskDialogsWin, ThePropertiesWindowsHighestPrivileges) {
  struct Case {
    bool admin;
    const char* storedLevel;
    bool enabled, click;
    const char16_t* savedLevel;
    const wchar_t* refusal;  // part of the message of a refused save, or nullptr
  };
  const Case cases[] = {
      {true, "LeastPrivilege", true, true, u"HighestAvailable", nullptr},
      {true, "HighestAvailable", true, true, u"LeastPrivilege", nullptr},
      {false, "HighestAvailable", false, false, u"HighestAvailable", L"Access is denied."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.storedLevel) + (c.admin ? " admin" : " not admin"));
    std::string xml = EditedXml(ReadBytes(FixturePath("dialog_rich_task.xml")), "<RunLevel>LeastPrivilege",
                                std::string("<RunLevel>") + c.storedLevel);
    TTaskItem& task = tasks.LoadXml(xml, u"Levels");
    SetEnvironmentChecks(nullptr, c.admin ? nullptr : +[] { return false; });
    bool visible = false, enabled = false, checked = true, after = false;
    std::wstring shown;
    bool ok = Driven([&] { return win::EditTaskProperties(task); },
                     [&] {
                       HWND d = WaitDialog(L"Levels Properties");
                       ASSERT_TRUE(d);
                       HWND box = GetDlgItem(d, IDC_PD_HIGHEST);
                       visible = IsWindowVisible(box) != FALSE;
                       enabled = IsWindowEnabled(box) != FALSE;
                       checked = SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
                       if (c.click) {
                         RealClick(box);
                         after = WaitFor([&] { return (SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED) != checked; });
                       }
                       Press(d, IDOK);
                       if (!c.refusal) {
                         ExpectClosed(d);
                         return;
                       }
                       shown = ExpectRefused(d);
                     });
    SetEnvironmentChecks(nullptr, nullptr);
    EXPECT_EQ(ok, c.refusal == nullptr);
    if (c.refusal) EXPECT_NE(shown.find(c.refusal), std::wstring::npos) << Utf16ToUtf8(std::u16string(shown.begin(), shown.end()));
    EXPECT_TRUE(visible);
    EXPECT_EQ(enabled, c.enabled);
    EXPECT_EQ(checked, c.enabled && std::string(c.storedLevel) == "HighestAvailable");
    EXPECT_EQ(after, c.click);
    TaskDefinition stored = TaskDefinition::FromXmlBytes(tasks.StoredBytes(u"Levels"));
    EXPECT_EQ(stored.Text({"Principals", "Principal", "RunLevel"}), c.savedLevel);
    tasks.scheduler->DeleteTask(u"Levels");
  }

  InProcessTasks legacy;
  TTaskItem* item = &legacy.UseTaskScheduler1(u"Legacy", u"C:\\windows\\notepad.exe");
  item->Save();
  bool shown = true;
  EXPECT_FALSE(Driven([&] { return win::EditTaskProperties(*item); },
                      [&] {
                        HWND d = WaitDialog(L"Legacy Properties");
                        ASSERT_TRUE(d);
                        shown = IsWindowVisible(GetDlgItem(d, IDC_PD_HIGHEST)) != FALSE;
                        Press(d, IDCANCEL);
                      }));
  EXPECT_FALSE(shown);
}

// The delay of a logon trigger: 10001 typed into the field is refused by its
// up-down (0 to 10000); OK keeps the stored delay.
TEST_F(TaskDialogsWin, ThePropertiesWindowRefusesADelayOver10000Minutes) {
  TTaskItem& task = tasks.Load("dialog_rich_task.xml", u"Rotate");
  int position = -1;
  bool ok = Driven([&] { return win::EditTaskProperties(task); },
                   [&] {
                     HWND d = WaitDialog(L"Rotate Properties");
                     ASSERT_TRUE(d);
                     SendMessageW(GetDlgItem(d, IDC_PD_TABS), TCM_SETCURFOCUS, 1, 0);
                     HWND schedule = GetDlgItem(d, IDC_PD_SCHEDULE), delay = GetDlgItem(d, IDC_PD_DELAY);
                     SendMessageW(schedule, CB_SETCURSEL, 3, 0);  // the logon trigger
                     SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDC_PD_SCHEDULE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(schedule));
                     EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(delay) != FALSE; }));
                     EXPECT_EQ(ItemText(d, IDC_PD_DELAY), L"30");
                     SendMessageW(delay, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"10001"));
                     position = static_cast<int>(SendDlgItemMessageW(d, IDC_PD_DELAY_UD, UDM_GETPOS32, 0, 0));
                     Press(d, IDOK);
                     ExpectClosed(d);
                   });
  EXPECT_TRUE(ok);
  EXPECT_EQ(position, 30);
  TaskDefinition stored = TaskDefinition::FromXmlBytes(tasks.StoredBytes(u"Rotate"));
  EXPECT_EQ(stored.Text({"Triggers", "LogonTrigger", "Delay"}), u"PT30M");
}

// A stored network name among the system's network profiles (the registry of
// this Wine prefix, a profile named for this run): the 2.0 properties window
// checks "Start only if the following network connection is available:" and
// selects that profile; OK keeps it.
TEST_F(TaskDialogsWin, The20PropertiesWindowSelectsTheStoredNetworksProfile) {
  const std::wstring run = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount());
  const std::wstring profile = L"Vantorel net " + run;
  const std::wstring key = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\NetworkList\\Profiles\\{vr-" + run + L"}";
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY, nullptr, &k,
                            nullptr),
            ERROR_SUCCESS);
  struct Remove {
    std::wstring key;
    ~Remove() { RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), KEY_WOW64_64KEY, 0); }
  } remove{key};
  RegSetValueExW(k, L"ProfileName", 0, REG_SZ, reinterpret_cast<const BYTE*>(profile.c_str()),
                 static_cast<DWORD>((profile.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(k);
  const std::string name = Utf16ToUtf8(std::u16string(profile.begin(), profile.end()));
  TTaskItem& task = tasks.LoadXml(EditedXml(ReadBytes(FixturePath("dialog_rich_task.xml")), "<RunOnlyIfIdle>",
                                            "<NetworkSettings><Name>" + name + "</Name></NetworkSettings><RunOnlyIfIdle>"),
                                  u"Rotate");
  bool checked = false;
  std::wstring selected;
  bool ok = Driven([&] { return win::EditTask20(task); },
                   [&] {
                     HWND d = WaitDialog(L"Rotate Properties (LOCALHOST)");
                     ASSERT_TRUE(d);
                     SendDlgItemMessageW(d, IDC_T20_DESCRIPTION, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"changed"));
                     SendMessageW(GetDlgItem(d, IDC_T20_TABS), TCM_SETCURFOCUS, 3, 0);
                     HWND networks = GetDlgItem(d, IDC_T20_NETWORKS);
                     EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(networks) != FALSE; }));
                     checked = SendDlgItemMessageW(d, IDC_T20_NETWORK_ONLY, BM_GETCHECK, 0, 0) == BST_CHECKED;
                     selected = ComboText(networks);
                     vr::testsupport::ShotWindow(d, "task20_conditions_network");
                     Press(d, IDOK);
                     ExpectClosed(d);
                   });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(checked);
  EXPECT_EQ(selected, profile);
  TaskDefinition stored = TaskDefinition::FromXmlBytes(tasks.StoredBytes(u"Rotate"));
  EXPECT_EQ(stored.Text({"RegistrationInfo", "Description"}), u"changed");
  EXPECT_EQ(Utf16ToUtf8(stored.Text({"Settings", "NetworkSettings", "Name"})), name);
}

// Under Task Scheduler 1.0 the comment and the binary data keep their CR LF line
// breaks: OK with the custom page untouched leaves them byte for byte, and an
// edited comment is saved as typed.
TEST_F(TaskDialogsWin, The10PropertiesKeepCrLfTextsAsTheyAre) {
  InProcessTasks legacy;
  TTaskItem* item = &legacy.UseTaskScheduler1(u"Legacy", u"C:\\windows\\notepad.exe");
  item->SetComment(u"first\r\nsecond");
  std::istringstream data("x\r\ny");
  item->SetBinaryData(data);
  item->Save();
  const std::pair<const wchar_t*, std::u16string> cases[] = {{nullptr, u"first\r\nsecond"},
                                                              {L"one\r\ntwo", u"one\r\ntwo"}};
  for (const auto& [typed, comment] : cases) {
    EXPECT_TRUE(Driven([&] { return win::EditTaskProperties(*item); },
                       [&] {
                         HWND d = WaitDialog(L"Legacy Properties");
                         ASSERT_TRUE(d);
                         SendDlgItemMessageW(d, IDC_PD_PARAMETERS, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"/a"));
                         if (typed) SendDlgItemMessageW(d, IDC_PD_COMMENTS, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed));
                         RealClick(GetDlgItem(d, IDOK));
                         ExpectClosed(d);
                       }));
    item->Activate();
    EXPECT_EQ(item->Parameters(), u"/a");
    EXPECT_EQ(item->Comment(), comment);
    std::ostringstream bytes;
    item->GetBinaryData(bytes);
    EXPECT_EQ(bytes.str(), "x\r\ny");
  }
}

// A page of our own in place of the Task Scheduler 1.0 pages (Wine has none):
// its Apply adds a daily trigger to the work item.
INT_PTR CALLBACK SchedulePageProc(HWND page, UINT msg, WPARAM, LPARAM lp) {
  static TTaskItem* task = nullptr;
  if (msg == WM_INITDIALOG) {
    task = reinterpret_cast<TTaskItem*>(reinterpret_cast<PROPSHEETPAGEW*>(lp)->lParam);
    return TRUE;
  }
  if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == PSN_APPLY) {
    TTrigger* t = task->Triggers().Add(TTriggerType::ttDaily);
    TaskTrigger1::Union u{};
    u.Daily_.DaysInterval = 2;
    t->SetDetails(u);
    t->SetBeginDate(EncodeDate(2024, 3, 5));
    t->SetStartTime(EncodeTime(6, 30, 0, 0));
    task->Triggers().UpdateTriggers();
    SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
  }
  return FALSE;
}

std::vector<WORD> g_pageTemplate;

std::vector<HPROPSHEETPAGE> OwnSchedulePage(TTaskItem& task, win::TPageTypes) {
  g_pageTemplate = vr::ui::Dialog::MemoryTemplate(WS_CHILD | DS_CONTROL | DS_SETFONT, 0, 200, 120, u"Schedule");
  PROPSHEETPAGEW p{};
  p.dwSize = sizeof p;
  p.dwFlags = PSP_DLGINDIRECT;
  p.pResource = reinterpret_cast<LPCDLGTEMPLATEW>(g_pageTemplate.data());
  p.pfnDlgProc = &SchedulePageProc;
  p.lParam = reinterpret_cast<LPARAM>(&task);
  return {CreatePropertySheetPageW(&p)};
}

// A visible window of the test's thread with the sheet's Apply button.
HWND FindSheet() {
  HWND found = nullptr;
  EnumThreadWindows(
      g_uiThread,
      [](HWND h, LPARAM lp) -> BOOL {
        if (IsWindowVisible(h) && GetDlgItem(h, 0x3021)) {
          *reinterpret_cast<HWND*>(lp) = h;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

struct OwnPages {
  OwnPages() { win::SetTaskPageSource(&OwnSchedulePage); }
  ~OwnPages() { win::SetTaskPageSource({}); }
};

// The 1.0 property sheet from "&Edit...": the other windows are disabled while
// it is open; its Apply refreshes the schedule list at once; afterwards the
// properties window is enabled and active again.
TEST_F(TaskDialogsWin, The10PropertySheetsApplyRefreshesTheScheduleList) {
  OwnPages pages;
  InProcessTasks legacy;
  TTaskItem* item = &legacy.UseTaskScheduler1(u"Legacy", u"C:\\windows\\notepad.exe");
  item->Save();
  std::wstring before, applied;
  bool disabled = false, enabledAfter = false;
  EXPECT_FALSE(Driven([&] { return win::EditTaskProperties(*item); },
                      [&] {
                        HWND d = WaitDialog(L"Legacy Properties");
                        ASSERT_TRUE(d);
                        SendMessageW(GetDlgItem(d, IDC_PD_TABS), TCM_SETCURFOCUS, 1, 0);
                        HWND schedule = GetDlgItem(d, IDC_PD_SCHEDULE);
                        before = ComboText(schedule);
                        Press(d, IDC_PD_EDIT_SCHEDULE);
                        HWND sheet = nullptr;
                        EXPECT_TRUE(WaitFor([&] { return (sheet = FindSheet()) != nullptr; }));
                        ASSERT_TRUE(sheet);
                        disabled = !IsWindowEnabled(d);
                        HWND apply = GetDlgItem(sheet, 0x3021);
                        PropSheet_Changed(sheet, PropSheet_GetCurrentPageHwnd(sheet));  // as an edit on the page does
                        EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(apply) != FALSE; }));
                        RealClick(apply);
                        EXPECT_TRUE(WaitFor([&] { return ComboText(schedule) != before; }));
                        applied = ComboText(schedule);
                        PropSheet_PressButton(sheet, PSBTN_CANCEL);
                        EXPECT_TRUE(WaitFor([&] { return !IsWindow(sheet); }));
                        // Enabled again, and the active window of its thread (other programs may hold the foreground).
                        enabledAfter = WaitFor([&] {
                          GUITHREADINFO info{sizeof info};
                          return IsWindowEnabled(d) && GetGUIThreadInfo(g_uiThread, &info) && info.hwndActive == d;
                        });
                        Press(d, IDCANCEL);
                      }));
  EXPECT_EQ(before, L"<Task not scheduled>");
  EXPECT_TRUE(disabled);
  EXPECT_NE(applied.find(L"every 2 days"), std::wstring::npos)
      << Utf16ToUtf8(std::u16string(applied.begin(), applied.end()));
  EXPECT_TRUE(enabledAfter);
}

// A failure inside the sheet's Apply is shown there; it does not unwind
// through the system's dialog loop, and the sheet goes on.
TEST_F(TaskDialogsWin, AFailingApplyIsShownInsideTheSheet) {
  OwnPages pages;
  InProcessTasks legacy;
  legacy.UseTaskScheduler1(u"Legacy", u"C:\\windows\\notepad.exe").Save();
  win::TTaskPropertiesDialog sheet;
  sheet.TaskScheduler = legacy.scheduler.get();
  sheet.TaskName = u"Legacy";
  int applies = 0;
  sheet.OnApply = [&](win::TTaskPropertiesDialog&, TTaskItem&) {
    ++applies;
    throw ETaskError(u"the apply failed");
  };
  std::wstring shown;
  bool stillOpen = false;
  bool saved = Driven([&] { return sheet.Execute(); },
                      [&] {
                        HWND s = nullptr;
                        EXPECT_TRUE(WaitFor([&] { return (s = FindSheet()) != nullptr; }));
                        ASSERT_TRUE(s);
                        HWND apply = GetDlgItem(s, 0x3021);
                        PropSheet_Changed(s, PropSheet_GetCurrentPageHwnd(s));  // as an edit on the page does
                        EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(apply) != FALSE; }));
                        Press(s, 0x3021);
                        shown = ConfirmMessage();
                        stillOpen = IsWindowVisible(s) != FALSE;
                        PropSheet_PressButton(s, PSBTN_CANCEL);
                        EXPECT_TRUE(WaitFor([&] { return !IsWindow(s); }));
                      });
  EXPECT_EQ(applies, 1);
  EXPECT_NE(shown.find(L"the apply failed"), std::wstring::npos);
  EXPECT_TRUE(stillOpen);
  EXPECT_FALSE(saved);
}

// The changed windows as they look (at 100 % here; the *_150 run at 150 %).
TEST_F(TaskDialogsWin, TheChangedWindowsAsTheyLook) {
  TTaskItem& task = tasks.Load("dialog_rich_task.xml", u"Rotate");
  EXPECT_FALSE(Driven([&] { return win::EditTaskProperties(task); }, [&] {
    HWND d = WaitDialog(L"Rotate Properties");
    ASSERT_TRUE(d);
    // An e-mail action's panel with its rich edit, then the custom page's fixed-pitch memos.
    ListView_SetItemState(GetDlgItem(d, IDC_PD_ACTIONS), 2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(GetDlgItem(d, IDC_PD_MAIL_MESSAGE)) != FALSE; }));
    wchar_t cls[64] = {};
    GetClassNameW(GetDlgItem(d, IDC_PD_MAIL_MESSAGE), cls, 63);
    EXPECT_EQ(_wcsnicmp(cls, L"RichEdit", 8), 0) << "mail text class";
    vr::testsupport::ShotWindow(d, "props20_mail_rich");
    for (int page : {1, 2, 3}) {
      SendMessageW(GetDlgItem(d, IDC_PD_TABS), TCM_SETCURFOCUS, page, 0);
      vr::testsupport::ShotWindow(d, page == 1 ? "props20_schedule" : page == 2 ? "props20_settings" : "props20_custom");
    }
    HWND comments = GetDlgItem(d, IDC_PD_COMMENTS);
    HDC dc = GetDC(comments);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(comments, WM_GETFONT, 0, 0)));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(comments, dc);
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << "the comments' font is fixed-pitch";
    Press(d, IDCANCEL);
  }));

  InProcessTasks legacy;
  TTaskItem* item = &legacy.UseTaskScheduler1(u"Legacy", u"C:\\windows\\notepad.exe");
  item->Save();
  EXPECT_FALSE(Driven([&] { return win::EditTaskProperties(*item); }, [&] {
    HWND d = WaitDialog(L"Legacy Properties");
    ASSERT_TRUE(d);
    SendMessageW(GetDlgItem(d, IDC_PD_TABS), TCM_SETCURFOCUS, 2, 0);
    // The flags in two columns: the seventh flag stands beside the first.
    HWND flags = GetDlgItem(d, IDC_PD_FLAGS);
    RECT first{}, seventh{};
    ListView_GetItemRect(flags, 0, &first, LVIR_BOUNDS);
    ListView_GetItemRect(flags, 6, &seventh, LVIR_BOUNDS);
    EXPECT_EQ(seventh.top, first.top);
    EXPECT_GT(seventh.left, first.left);
    vr::testsupport::ShotWindow(d, "props10_settings_two_columns");
    Press(d, IDCANCEL);
  }));

  EXPECT_FALSE(Driven([&] { return win::EditTask20(task); }, [&] {
    HWND d = WaitDialog(L"Rotate Properties (LOCALHOST)");
    ASSERT_TRUE(d);
    SendMessageW(GetDlgItem(d, IDC_T20_TABS), TCM_SETCURFOCUS, 1, 0);
    ListView_SetItemState(GetDlgItem(d, IDC_T20_TRIGGERS), 0, LVIS_SELECTED, LVIS_SELECTED);
    Press(d, IDC_T20_TRIGGER_DELETE);
    HWND q = WaitDialog(L"Vantorel");
    ASSERT_TRUE(q);
    vr::testsupport::ShotWindow(q, "task20_delete_trigger_question");
    PostMessageW(q, WM_COMMAND, IDNO, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(q); }));
    Press(d, IDCANCEL);
  }));

  // Without administrator rights: the network condition's shield button.
  SetEnvironmentChecks(nullptr, [] { return false; });
  EXPECT_FALSE(Driven([&] { return win::EditTask20(task); }, [&] {
    HWND d = WaitDialog(L"Rotate Properties (LOCALHOST)");
    ASSERT_TRUE(d);
    SendMessageW(GetDlgItem(d, IDC_T20_TABS), TCM_SETCURFOCUS, 3, 0);
    HWND admin = GetDlgItem(d, IDC_T20_ADMIN_REQUIRED);
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(admin) != FALSE; }));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_T20_NETWORK_ONLY)));
    vr::testsupport::ShotWindow(d, "task20_conditions_not_admin");
    Press(d, IDC_T20_ADMIN_REQUIRED);
    EXPECT_EQ(ConfirmMessage(), L"This requires administrator privileges!");
    Press(d, IDCANCEL);
  }));
  SetEnvironmentChecks(nullptr, nullptr);

  // The daily panel with "&Every", and the idle items dimmed.
  TTaskItem& nightly = tasks.LoadXml(kDailyTask, u"Nightly");
  EXPECT_FALSE(Driven([&] { return win::EditTaskProperties(nightly); }, [&] {
    HWND d = WaitDialog(L"Nightly Properties");
    ASSERT_TRUE(d);
    SendMessageW(GetDlgItem(d, IDC_PD_TABS), TCM_SETCURFOCUS, 1, 0);
    SendDlgItemMessageW(d, IDC_PD_EVERY, BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(d, IDC_PD_DAILY_INTERVAL)) != FALSE; }));
    vr::testsupport::ShotWindow(d, "props20_daily_every");
    SendMessageW(GetDlgItem(d, IDC_PD_TABS), TCM_SETCURFOCUS, 2, 0);
    vr::testsupport::ShotWindow(d, "props20_idle_items_dimmed");
    Press(d, IDCANCEL);
  }));

  // The account editor with the system account.
  std::u16string user, password;
  EXPECT_FALSE(Driven([&] { return win::EditAccount(user, password, false); }, [&] {
    HWND a = WaitDialog(L"Task Account Details");
    ASSERT_TRUE(a);
    EXPECT_EQ(SendDlgItemMessageW(a, IDC_TA_USE_SYSTEM, BM_GETCHECK, 0, 0), BST_CHECKED);
    vr::testsupport::ShotWindow(a, "task_account_system");
    Press(a, IDCANCEL);
  }));
  // ... and asking for a group, as OK on a group task opens it.
  std::u16string groupName = u"S-1-5-32-545";
  EXPECT_FALSE(Driven([&] { return win::EditAccount(groupName, password, true); }, [&] {
    HWND a = WaitDialog(L"Task Account Details");
    ASSERT_TRUE(a);
    vr::testsupport::ShotWindow(a, "task_account_group");
    Press(a, IDCANCEL);
  }));

  // The properties window refusing a user without a password for a password
  // task (an S4U task keeps its logon instead).
  TTaskItem& backup = LoadPasswordTask(tasks, u"Backup");
  EXPECT_FALSE(Driven([&] { return win::EditTaskProperties(backup); }, [&] {
    HWND d = WaitDialog(L"Backup Properties");
    ASSERT_TRUE(d);
    Press(d, IDOK);
    HWND a = WaitDialog(L"Task Account Details");
    ASSERT_TRUE(a);
    Press(a, IDOK);
    HWND box = WaitDialog(L"Vantorel");
    ASSERT_TRUE(box);
    vr::testsupport::ShotWindow(box, "props20_password_needed");
    ConfirmMessage();
    Press(d, IDCANCEL);
  }));

  EXPECT_FALSE(Driven([&] { return win::ShowTaskXml(*tasks.scheduler, nullptr); }, [&] {
    HWND d = WaitDialog(L"Import Task from XML");
    ASSERT_TRUE(d);
    // The XML editor takes the Tab key.
    HWND xml = GetDlgItem(d, IDC_XD_XML);
    EXPECT_TRUE(SendMessageW(xml, WM_GETDLGCODE, VK_TAB, 0) & DLGC_WANTTAB);
    vr::testsupport::ShotWindow(d, "xml_import");
    Press(d, IDCANCEL);
  }));
}

}  // namespace
