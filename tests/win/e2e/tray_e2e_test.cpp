// Vantorel.exe driven from outside, as a user would: three test services (two running),
// a script beside a copy of the program, the main window found by its caption, a second
// start with the same identifier, the right-click menu opened through the tray callback
// and chosen from with the keyboard, Exit, and a quit start. And text-key items of mode
// PDF: the document in the PDF window, checked on the screen's pixels; and the menu look
// edited in the registry and the .ini file while the program runs, seen at the next popup.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "fakes/pdf_maker.hpp"
#include "win/support/program_hosts.hpp"
#include "win/support/screenshots.hpp"
#include "win/support/test_files.hpp"
#include "win/support/waiting.hpp"
#include "win/testservice/program_start_wait.hpp"
#include "win/testservice/registered_test_service.hpp"

using namespace vr::testsupport;

namespace {

constexpr UINT kTrayCallback = WM_APP + 1;  // the main window's tray icon callback, icon id 1

DWORD State(const std::string& name) {
  SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE s = OpenServiceA(scm, name.c_str(), SERVICE_QUERY_STATUS);
  SERVICE_STATUS st{};
  DWORD state = 0;
  if (s && QueryServiceStatus(s, &st)) state = st.dwCurrentState;
  if (s) CloseServiceHandle(s);
  CloseServiceHandle(scm);
  return state;
}

bool WaitState(const std::string& name, DWORD state, DWORD ms = 15000) {
  return WaitUntil([&] { return State(name) == state; }, ms);
}

bool StartAndWait(const std::string& name) {
  SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE s = OpenServiceA(scm, name.c_str(), SERVICE_START);
  bool ok = s && StartServiceA(s, 0, nullptr);
  if (s) CloseServiceHandle(s);
  CloseServiceHandle(scm);
  return ok && WaitState(name, SERVICE_RUNNING);
}

ULONGLONG WriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA d{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &d)) return 0;
  return (ULONGLONG(d.ftLastWriteTime.dwHighDateTime) << 32) | d.ftLastWriteTime.dwLowDateTime;
}

struct Process {
  PROCESS_INFORMATION pi{};
  ~Process() {
    if (pi.hProcess) {
      if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 9);
      CloseHandle(pi.hProcess);
      CloseHandle(pi.hThread);
    }
  }
  bool Ended(DWORD ms) const { return WaitForSingleObject(pi.hProcess, ms) == WAIT_OBJECT_0; }
};

// Starts the program, which asks hosts on this machine only (program_hosts.hpp).
bool Start(Process& p, const std::string& exe, const std::string& args) {
  std::string why;
  if (StartProgram(exe, args, p.pi, &why)) return true;
  ADD_FAILURE() << why;
  return false;
}

// The open popup menu window of a process.
HWND WaitMenuOf(DWORD pid, DWORD ms = 10000) {
  HWND menu = nullptr;
  WaitUntil(
      [&] {
        HWND h = nullptr;
        while ((h = FindWindowExW(nullptr, h, L"#32768", nullptr)) != nullptr) {
          DWORD owner = 0;
          GetWindowThreadProcessId(h, &owner);
          if (owner == pid && IsWindowVisible(h)) {
            menu = h;
            return true;
          }
        }
        return false;
      },
      ms);
  return menu;
}

// Right click on the tray icon, as the shell reports it to the icon's window.
void RightClick(HWND main) {
  PostMessageW(main, kTrayCallback, 1, WM_RBUTTONDOWN);
  PostMessageW(main, kTrayCallback, 1, WM_RBUTTONUP);
}

// Keys go to the thread that tracks the menu: the menu's loop reads its queue. The menu
// opens under the pointer, and the pointer's arrival over its frame deselects the item
// when the menu gets to it; the menu's loop takes posted messages before pointer input,
// so a choice is posted whole while the menu's thread stands still: no pointer event
// can fall between its keys. A choice that ends with Enter or Escape waits until the
// menu has closed.
void Choose(HWND menu, std::initializer_list<UINT> keys) {
  const DWORD tid = GetWindowThreadProcessId(menu, nullptr);
  HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, tid);
  if (thread) SuspendThread(thread);
  for (UINT vk : keys) {
    PostMessageW(menu, WM_KEYDOWN, vk, 1);
    PostMessageW(menu, WM_KEYUP, vk, 0xC0000001);
  }
  if (thread) {
    ResumeThread(thread);
    CloseHandle(thread);
  }
  const UINT last = *(keys.end() - 1);
  if (last == VK_RETURN || last == VK_ESCAPE) WaitUntil([&] { return !IsWindow(menu) || !IsWindowVisible(menu); }, 10000);
}

void LeftClick(HWND main) {
  PostMessageW(main, kTrayCallback, 1, WM_LBUTTONDOWN);
  PostMessageW(main, kTrayCallback, 1, WM_LBUTTONUP);
}

// The texts of a window's static controls (a message box's text), joined by new lines.
std::wstring StaticTexts(HWND dialog) {
  std::wstring all;
  EnumChildWindows(
      dialog,
      [](HWND h, LPARAM lp) -> BOOL {
        wchar_t cls[16] = {};
        GetClassNameW(h, cls, 16);
        if (_wcsicmp(cls, L"Static") == 0) {
          wchar_t text[1024] = {};
          GetWindowTextW(h, text, 1024);
          *reinterpret_cast<std::wstring*>(lp) += std::wstring(text) + L"\n";
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  return all;
}

// The visible dialog windows (message boxes) of a process.
std::vector<HWND> DialogsOf(DWORD pid) {
  std::vector<HWND> found;
  HWND h = nullptr;
  while ((h = FindWindowExW(nullptr, h, L"#32770", nullptr)) != nullptr) {
    DWORD owner = 0;
    GetWindowThreadProcessId(h, &owner);
    if (owner == pid && IsWindowVisible(h)) found.push_back(h);
  }
  return found;
}

std::string DialogTexts(DWORD pid) {
  std::string out;
  for (HWND d : DialogsOf(pid)) {
    std::wstring t = StaticTexts(d);
    out += std::string(t.begin(), t.end());
  }
  return out;
}

// A copy of the program in a folder of its own, with an identifier of its own; the test
// writes Vantorel.ini and names its other files in `files`, all removed at the end.
class ProgramFolder : public ::testing::Test {
 protected:
  void MakeFolder(const std::string& prefix) {
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    id = prefix + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount());
    dir = std::string(tmp) + "vr_" + id;
    CreateDirectoryA(dir.c_str(), nullptr);
    exe = dir + "\\Vantorel.exe";
    ASSERT_TRUE(vr::testsupport::CopyProgram(exe));
  }
  void WriteIni(const std::string& script) {
    ini = dir + "\\Vantorel.ini";
    std::ofstream(ini, std::ios::binary) << script;
  }
  void TearDown() override {
    for (const auto& f : files) DeleteFileA(f.c_str());
    DeleteFileA((dir + "\\Vantorel.ini").c_str());
    DeleteFileA(exe.c_str());
    RemoveDirectoryA(dir.c_str());
  }
  std::string id, dir, exe, ini;
  std::vector<std::string> files;
};

class TrayEndToEndMenus : public ProgramFolder {};
class TrayEndToEndStart : public ProgramFolder {};

class TrayEndToEnd : public ProgramFolder {
 protected:
  void SetUp() override {
    for (auto& s : svc) ASSERT_TRUE(s.ok());
    ASSERT_TRUE(StartAndWait(svc[0].Name));
    ASSERT_TRUE(StartAndWait(svc[1].Name));
    ASSERT_EQ(State(svc[2].Name), static_cast<DWORD>(SERVICE_STOPPED));

    ASSERT_NO_FATAL_FAILURE(MakeFolder("e2e"));
    marker = dir + "\\started.txt";
    files.push_back(marker);

    std::ofstream ini(dir + "\\Vantorel.ini", std::ios::binary);
    ini << "[Services]\r\n"
        << "Name: " << svc[0].Name << "\r\nName: " << svc[1].Name << "\r\nName: " << svc[2].Name << "\r\n"
        << "[Config]\r\nID=" << id << "\r\nServiceCheckInterval=1\r\n"
        << "TrayIconAllRunning=0\r\nTrayIconSomeRunning=0\r\nTrayIconNoneRunning=0\r\n"
        << "[StartupAction]\r\n"
        << "Action: RUN; FileName: %Cmd%; Parameters: /c echo started>>" << marker
        << "; ShowCmd: hidden; Flags: waituntilterminated\r\n"
        << "[Menu.Right]\r\n"
        << "Type: item; Caption: Start third; Action: SERVICE; Service: " << svc[2].Name
        << "; ServiceAction: startresume; Flags: waituntilterminated\r\n"
        << "Type: item; Caption: Reload; Action: ReadConfig\r\n"
        << "Type: separator\r\n"
        << "Type: item; Caption: Exit; Action: Exit\r\n";
  }

  RegisteredTestService svc[3];
  std::string marker;
};

TEST_F(TrayEndToEnd, RunsChoosesFromTheMenuExitsAndQuits) {
  const std::string caption = "Vantorel[" + id + "]";
  Process first;
  ASSERT_TRUE(Start(first, exe, ""));
  HWND main = WaitWindow(nullptr, caption, Shown::Any);
  ASSERT_NE(main, nullptr) << "no window " << caption;
  ASSERT_TRUE(WaitStartEnded(first.pi.dwProcessId)) << "the start did not end";
  // The start-up action ran once.
  WaitLines(marker, 1, 10000);
  EXPECT_EQ(CountLines(ReadFileText(marker)), 1);

  // A second start with the same identifier ends by itself, without its start-up action.
  {
    Process second;
    ASSERT_TRUE(Start(second, exe, ""));
    ASSERT_TRUE(second.Ended(20000)) << "the second instance kept running";
    // Its start-up action would have ended before it did (it waits for it).
    EXPECT_EQ(CountLines(ReadFileText(marker)), 1);
    EXPECT_EQ(FindWindowA(nullptr, caption.c_str()), main);
  }

  // The right-click menu, and the keyboard: the first item starts the third service.
  RightClick(main);
  HWND menu = WaitMenuOf(first.pi.dwProcessId);
  ASSERT_NE(menu, nullptr) << "the right-click menu did not open";
  Choose(menu, {VK_DOWN, VK_RETURN});
  EXPECT_TRUE(WaitState(svc[2].Name, SERVICE_RUNNING)) << "state " << State(svc[2].Name);
  EXPECT_FALSE(first.Ended(0));

  // A reload from the menu rebuilds the menus under the closed popup and runs no
  // start-up action again; it rewrites the .ini file as every load does.
  const ULONGLONG before = WriteTime(dir + "\\Vantorel.ini");
  Sleep(50);
  RightClick(main);
  menu = WaitMenuOf(first.pi.dwProcessId);
  ASSERT_NE(menu, nullptr);
  Choose(menu, {VK_DOWN, VK_DOWN, VK_RETURN});
  EXPECT_TRUE(WaitUntil([&] { return WriteTime(dir + "\\Vantorel.ini") > before; })) << "no reload took place";
  // The reload is over once the program answers again.
  DWORD_PTR answer = 0;
  EXPECT_NE(SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &answer), 0) << "the program does not answer";
  EXPECT_FALSE(first.Ended(0)) << "the reload ended the program";
  EXPECT_EQ(CountLines(ReadFileText(marker)), 1);

  // Exit (the last item) stops the .ini file's services and ends the program.
  RightClick(main);
  menu = WaitMenuOf(first.pi.dwProcessId);
  ASSERT_NE(menu, nullptr);
  // The menu opens after the reload's command has been handled: still one start.
  EXPECT_EQ(CountLines(ReadFileText(marker)), 1);
  Choose(menu, {VK_UP, VK_RETURN});
  EXPECT_TRUE(first.Ended(20000)) << "Exit did not end the program";
  for (auto& s : svc) EXPECT_TRUE(WaitState(s.Name, SERVICE_STOPPED)) << s.Name << " " << State(s.Name);

  // A quit start closes a running instance; closing stops no service.
  ASSERT_TRUE(StartAndWait(svc[0].Name));
  Process third;
  ASSERT_TRUE(Start(third, exe, ""));
  ASSERT_NE(WaitWindow(nullptr, caption, Shown::Any), nullptr);
  ASSERT_TRUE(WaitStartEnded(third.pi.dwProcessId)) << "the start did not end";
  Process quit;
  ASSERT_TRUE(Start(quit, exe, "-quit -id=" + id));
  EXPECT_TRUE(quit.Ended(20000));
  EXPECT_TRUE(third.Ended(20000)) << "the quit start did not close the instance";
  EXPECT_EQ(State(svc[0].Name), static_cast<DWORD>(SERVICE_RUNNING));
}

// Service submenus whose SubMenu section is empty (right menu) or missing (left menu):
// both menus open with no error box, and the program still answers a quit start.
TEST_F(TrayEndToEndMenus, ServiceSubmenusWithoutItemsOpenWithoutAnError) {
  ASSERT_NO_FATAL_FAILURE(MakeFolder("sub"));
  WriteIni("[Config]\r\nID=" + id + "\r\nServiceCheckInterval=1\r\n"
           "TrayIconAllRunning=0\r\nTrayIconSomeRunning=0\r\nTrayIconNoneRunning=0\r\n"
           "[Services]\r\nName: VantorelNoSuchService\r\n"
           "[Menu.Right]\r\n"
           "Type: servicesubmenu; Caption: Web; Service: VantorelNoSuchService; SubMenu: Empty\r\n"
           "Type: item; Caption: Reload; Action: ReadConfig\r\n"
           "[Empty]\r\n"
           "[Menu.Left]\r\n"
           "Type: servicesubmenu; Caption: Db; Service: VantorelNoSuchService; SubMenu: Missing\r\n"
           "Type: item; Caption: Reload; Action: ReadConfig\r\n");
  const std::string caption = "Vantorel[" + id + "]";
  Process running;
  ASSERT_TRUE(Start(running, exe, ""));
  HWND main = WaitWindow(nullptr, caption, Shown::Any);
  ASSERT_NE(main, nullptr) << "no window " << caption << "; boxes: " << DialogTexts(running.pi.dwProcessId);
  ASSERT_TRUE(WaitStartEnded(running.pi.dwProcessId)) << "the start did not end";
  const DWORD pid = running.pi.dwProcessId;
  EXPECT_TRUE(DialogsOf(pid).empty()) << DialogTexts(pid);

  // Each menu is prepared before it opens: once it is on screen, its items were walked.
  for (bool left : {false, true}) {
    if (left) LeftClick(main);
    else RightClick(main);
    HWND menu = WaitMenuOf(pid);
    ASSERT_NE(menu, nullptr) << (left ? "left" : "right") << " menu did not open; boxes: " << DialogTexts(pid);
    EXPECT_TRUE(DialogsOf(pid).empty()) << DialogTexts(pid);
    vr::testsupport::ShotWindow(menu, left ? "e2e_empty_submenu_left" : "e2e_empty_submenu_right");
    // The service item first: Enter on it runs nothing.
    Choose(menu, {VK_DOWN, VK_RETURN});
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(menu); }, 5000));
    DWORD_PTR answer = 0;
    ASSERT_NE(SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &answer), 0) << "the program does not answer";
    EXPECT_TRUE(DialogsOf(pid).empty()) << DialogTexts(pid);
    EXPECT_FALSE(running.Ended(0));
  }

  Process quit;
  ASSERT_TRUE(Start(quit, exe, "-quit -id=" + id));
  EXPECT_TRUE(quit.Ended(20000));
  EXPECT_TRUE(running.Ended(20000)) << "the quit start did not close the instance";
}

// The per-user look key of the copies of the program (all named Vantorel.exe). The values
// a test sets are put back as they were when it ends.
class LookValues {
 public:
  static constexpr const wchar_t* kKey = L"Software\\Vantorel64\\Custom";
  ~LookValues() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->had) RegSetKeyValueW(HKEY_CURRENT_USER, kKey, it->name.c_str(), it->type, it->data.data(), DWORD(it->data.size()));
      else RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, it->name.c_str());
    }
  }
  void Text(const std::wstring& name, const std::wstring& value) {
    Save(name);
    RegSetKeyValueW(HKEY_CURRENT_USER, kKey, name.c_str(), REG_SZ, value.c_str(), DWORD((value.size() + 1) * 2));
  }
  void Number(const std::wstring& name, DWORD value) {
    Save(name);
    RegSetKeyValueW(HKEY_CURRENT_USER, kKey, name.c_str(), REG_DWORD, &value, sizeof value);
  }

 private:
  struct Saved {
    std::wstring name;
    bool had = false;
    DWORD type = 0;
    std::vector<BYTE> data;
  };
  void Save(const std::wstring& name) {
    for (const auto& s : saved_)
      if (s.name == name) return;
    Saved s{name};
    DWORD size = 0;
    s.had = RegGetValueW(HKEY_CURRENT_USER, kKey, name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &s.type, nullptr, &size) ==
            ERROR_SUCCESS;
    if (s.had) {
      s.data.resize(size);
      RegGetValueW(HKEY_CURRENT_USER, kKey, name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &s.type, s.data.data(), &size);
      s.data.resize(size);
    }
    saved_.push_back(std::move(s));
  }
  std::vector<Saved> saved_;
};

// Rows of an open menu whose pixel near the right edge (right of every caption) shows c.
int RowsShowing(HWND menu, COLORREF c) {
  RECT r;
  GetWindowRect(menu, &r);
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  const int x = r.right - MulDiv(10, dpi, 96);
  int rows = 0;
  for (int y = r.top; y < r.bottom; ++y)
    if (Near(ScreenPixel(x, y), c, 8)) ++rows;
  return rows;
}

class TrayLookEdits : public ProgramFolder {};

// The menu look edited by hand while the program runs shows the next time the menu opens,
// with no reload: the item colours in the registry, then a TextMenuColor entry added to
// the .ini file, then a style number above 3 there, reported in an error box.
TEST_F(TrayLookEdits, ShowAtTheNextPopupWithoutAReload) {
  const COLORREF red = RGB(0xFF, 0, 0), green = RGB(0, 0xC0, 0), blue = RGB(0, 0, 0xFF);
  LookValues look;
  look.Number(L"StyleMenuItems", 2);
  look.Text(L"ColorBckgStart", L"$000000FF");  // 00BBGGRR: red
  look.Text(L"ColorBckgEnd", L"$000000FF");
  ASSERT_NO_FATAL_FAILURE(MakeFolder("look"));
  WriteIni("[Config]\r\nID=" + id + "\r\nServiceCheckInterval=1\r\n"
           "TrayIconAllRunning=0\r\nTrayIconSomeRunning=0\r\nTrayIconNoneRunning=0\r\n"
           "[Menu.Right]\r\n"
           "Type: item; Caption: Alpha; Action: ReadConfig\r\n"
           "Type: item; Caption: Beta; Action: ReadConfig\r\n"
           "Type: item; Caption: Gamma; Action: ReadConfig\r\n"
           "Type: separator\r\n"
           "Type: item; Caption: Exit; Action: Exit\r\n");
  Process program;
  ASSERT_TRUE(Start(program, exe, ""));
  const DWORD pid = program.pi.dwProcessId;
  HWND main = WaitWindow(nullptr, "Vantorel[" + id + "]", Shown::Any);
  ASSERT_NE(main, nullptr) << DialogTexts(pid);
  ASSERT_TRUE(WaitStartEnded(pid));
  // The file as the load left it, with entries added to its TextMenuColor section.
  const std::string loaded = ReadFileText(ini);
  const auto writeWithColourEntries = [&](const std::string& entries) {
    std::string text = loaded;
    const size_t at = text.find("TextKeyColor0=");
    if (at == std::string::npos) return false;
    text.insert(text.find("\r\n", at) + 2, entries);
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << text;
    return true;
  };

  // Opens the menu, waits until it shows at least `rows` rows of each colour, takes its
  // picture and closes it.
  const auto popupShows = [&](std::vector<std::pair<COLORREF, int>> want, const char* shot) {
    RightClick(main);
    HWND menu = WaitMenuOf(pid);
    if (!menu) return ::testing::AssertionFailure() << "the menu did not open: " << DialogTexts(pid);
    const bool shows = WaitUntil(
        [&] {
          for (auto [c, rows] : want)
            if (RowsShowing(menu, c) < rows) return false;
          return true;
        },
        5000);
    ShotWindow(menu, shot);
    std::ostringstream seen;
    for (auto [c, rows] : want) seen << std::hex << c << ": " << std::dec << RowsShowing(menu, c) << " rows; ";
    Choose(menu, {VK_ESCAPE});
    if (!shows) return ::testing::AssertionFailure() << shot << ": " << seen.str();
    return ::testing::AssertionSuccess();
  };
  const int itemRows = 10;  // well under one item's height at any scale
  EXPECT_TRUE(popupShows({{red, 3 * itemRows}}, "e2e_look_loaded"));

  // The registry, as by hand: the items' background.
  look.Text(L"ColorBckgStart", L"$0000C000");
  look.Text(L"ColorBckgEnd", L"$0000C000");
  EXPECT_TRUE(popupShows({{green, 3 * itemRows}}, "e2e_look_registry_edited"));

  // The .ini file, as by hand: Beta gets colours of its own.
  ASSERT_TRUE(writeWithColourEntries("TextKeyColor1=Beta,$00FF0000,$00FF0000,$00FFFFFF,0\r\n")) << loaded;
  EXPECT_TRUE(popupShows({{blue, itemRows}, {green, 2 * itemRows}}, "e2e_look_ini_edited"));

  // A style number above 3: an error box, and the menu goes on.
  ASSERT_TRUE(writeWithColourEntries("TextKeyColor1=Beta,$00FF0000,$00FF0000,$00FFFFFF,0\r\n"
                                     "TextKeyColor2=Gamma,$00FF0000,$00FF0000,$00FFFFFF,7\r\n"));
  const ULONGLONG edited = WriteTime(ini);
  RightClick(main);
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    auto boxes = DialogsOf(pid);
    if (!boxes.empty()) box = boxes[0];
    return box != nullptr;
  })) << "no box for the style above 3";
  char title[64] = {};
  GetWindowTextA(box, title, sizeof title);
  EXPECT_STREQ(title, "Error");
  EXPECT_NE(DialogTexts(pid).find("BoldNameMenuColor > 3"), std::string::npos) << DialogTexts(pid);
  ShotWindow(box, "e2e_look_style_error_box");
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WaitUntil([&] { return DialogsOf(pid).empty(); }, 5000));
  // The box took the menu down; the program goes on, and the next popup draws both entries'
  // items (Gamma in the style before it) without the box again.
  DWORD_PTR answer = 0;
  ASSERT_NE(SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &answer), 0) << "the program does not answer";
  if (HWND open = WaitMenuOf(pid, 500)) {
    Choose(open, {VK_ESCAPE});
  }
  EXPECT_TRUE(popupShows({{blue, 2 * itemRows}}, "e2e_look_after_error_box"));
  EXPECT_TRUE(DialogsOf(pid).empty()) << DialogTexts(pid);
  // No reload took place: every load writes the .ini file.
  EXPECT_EQ(WriteTime(ini), edited);

  // Exit, the last item, ends the program.
  RightClick(main);
  HWND menu = WaitMenuOf(pid);
  ASSERT_NE(menu, nullptr);
  Choose(menu, {VK_UP, VK_RETURN});
  EXPECT_TRUE(program.Ended(20000)) << "Exit did not end the program";
}

// The programs that the tests start ask hosts on this machine only: a copy of the program
// has every host setting on loopback, and a program whose settings lack one, or name another
// host, is not started: the test fails instead of a lookup leaving the machine.
TEST(ProgramHosts, AProgramIsStartedOnlyWithEveryHostOnThisMachine) {
  struct HostCase {
    const wchar_t* host;
    bool local;
  };
  const HostCase hosts[] = {{L"127.0.0.1", true},        {L"127.8.9.10", true},     {L"localhost", true},
                            {L"LocalHost", true},        {L"::1", true},            {L"0.0.0.1", true},
                            {L"www.msftconnecttest.com", false}, {L"update.harbex.example", false},
                            {L"128.0.0.1", false},       {L"10.0.0.1", false},      {L"127.0.0.1.example", false},
                            {L"127.0.0", false},         {L"127.0.0.256", false},   {L"localhost.example", false},
                            {L"", false}};
  for (const auto& h : hosts) EXPECT_EQ(IsLocalHost(h.host), h.local) << std::string(h.host, h.host + wcslen(h.host));

  char tmp[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  const std::string name = "VantorelHosts" + std::to_string(GetCurrentProcessId());
  const std::string dir = std::string(tmp) + "vr_" + name, exe = dir + "\\" + name + ".exe";
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::wstring key = UpdateKeyOf(exe);
  EXPECT_EQ(key, L"Software\\" + std::wstring(name.begin(), name.end()) + L"64\\Update");
  ASSERT_TRUE(CopyProgram(exe));
  EXPECT_EQ(HostSettingsProblem(exe), "");

  // Each setting in turn missing, then naming another host: nothing is started.
  for (const wchar_t* setting : kHostSettings) {
    const std::string s(setting, setting + wcslen(setting));
    for (const wchar_t* value : {static_cast<const wchar_t*>(nullptr), L"www.msftconnecttest.com"}) {
      ASSERT_TRUE(SetLoopbackHosts(exe));
      if (value)
        RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), setting, REG_SZ, value,
                        static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
      else
        RegDeleteKeyValueW(HKEY_CURRENT_USER, key.c_str(), setting);
      PROCESS_INFORMATION pi{};
      std::string why;
      EXPECT_FALSE(StartProgram(exe, "", pi, &why)) << s;
      EXPECT_EQ(pi.hProcess, nullptr) << s;
      EXPECT_NE(why.find(s), std::string::npos) << why;
      if (pi.hProcess) {
        TerminateProcess(pi.hProcess, 9);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
      }
    }
  }
  RegDeleteTreeW(HKEY_CURRENT_USER, key.substr(0, key.rfind(L'\\')).c_str());
  for (const std::string& f : {exe}) DeleteFileA(f.c_str());
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((dir + "\\*.dll").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do DeleteFileA((dir + "\\" + found.cFileName).c_str());
    while (FindNextFileA(h, &found));
    FindClose(h);
  }
  RemoveDirectoryA(dir.c_str());
}

// A prompt variable named in the tray hint is asked at every service tick. A reload that
// arrives while the timer's tick waits for the prompt (the main window's reload message) is
// carried out after the tick; Cancel ends the tick without a box, and its reload follows too:
// the configuration is read anew (the .ini file rewritten), whose tick asks again.
TEST_F(TrayEndToEndStart, APromptInTheHintCancelledWhileAReloadWaits) {
  ASSERT_NO_FATAL_FAILURE(MakeFolder("hint"));
  const std::string caption = "Hint prompt " + id;
  WriteIni("[Variables]\r\nType: prompt; Name: Who; PromptCaption: " + caption +
           "; PromptText: Who watches; DefaultValue: nobody\r\n"
           "[Config]\r\nID=" + id + "\r\nServiceCheckInterval=3\r\n"
           "TrayIconAllRunning=0\r\nTrayIconSomeRunning=0\r\nTrayIconNoneRunning=0\r\n"
           "[Messages]\r\nNoneRunningHint=Watched by %Who%\r\n"
           "[Menu.Right]\r\nType: item; Caption: Exit; Action: Exit\r\n");
  Process running;
  ASSERT_TRUE(Start(running, exe, ""));
  const DWORD pid = running.pi.dwProcessId;
  auto answer = [](HWND prompt, bool ok) {
    HWND edit = GetDlgItem(prompt, 1002);
    PostMessageW(edit, WM_KEYDOWN, ok ? VK_RETURN : VK_ESCAPE, 1);
    return WaitUntil([&] { return !IsWindow(prompt); });
  };
  auto otherBoxes = [&] {
    std::string texts;
    for (HWND d : DialogsOf(pid)) {
      char c[128] = {};
      GetWindowTextA(d, c, sizeof c);
      if (caption != c) texts += std::string("[") + c + "] " + DialogTexts(pid);
    }
    return texts;
  };

  // The load's own tick asks at the start: answered.
  HWND prompt = WaitWindow("#32770", caption);
  ASSERT_NE(prompt, nullptr) << "no prompt at the start";
  ASSERT_TRUE(answer(prompt, true));
  HWND main = FindWindowA(nullptr, ("Vantorel[" + id + "]").c_str());
  ASSERT_NE(main, nullptr);

  // The timer's tick asks (the timer runs from the load on: also while the start holds its
  // splash, whose message processing lets it tick). A reload arrives meanwhile: handled while the prompt is open, it
  // reads nothing yet.
  prompt = WaitWindow("#32770", caption);
  ASSERT_NE(prompt, nullptr) << "the timer's tick did not ask";
  const ULONGLONG before = WriteTime(ini);
  Sleep(50);  // a later write has another time
  DWORD_PTR r = 0;
  ASSERT_NE(SendMessageTimeoutW(main, WM_APP + 2, 0, 0, SMTO_BLOCK, 10000, &r), 0) << "the program does not answer";
  EXPECT_EQ(WriteTime(ini), before) << "the reload ran under the tick that waits for the prompt";
  Screenshot("e2e_hint_prompt");

  // Cancel: no box; the reload follows the tick, and its own tick asks again.
  ASSERT_TRUE(answer(prompt, false));
  HWND again = WaitWindow("#32770", caption);
  EXPECT_NE(again, nullptr) << "no prompt after the reload; boxes: " << otherBoxes();
  EXPECT_GT(WriteTime(ini), before) << "no reload after the tick";
  EXPECT_EQ(otherBoxes(), "");
  EXPECT_FALSE(running.Ended(0));
  if (again) answer(again, true);
  EXPECT_EQ(otherBoxes(), "");
}

// Ends the prefix's service manager (services.exe): every later state read of a service
// fails ("The RPC server is unavailable"). Only in a prefix of the test's own.
bool EndServiceManager() {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W pe{};
  pe.dwSize = sizeof pe;
  bool ended = false;
  for (BOOL ok = Process32FirstW(snap, &pe); ok; ok = Process32NextW(snap, &pe)) {
    if (_wcsicmp(pe.szExeFile, L"services.exe") != 0) continue;
    HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pe.th32ProcessID);
    if (p && TerminateProcess(p, 1) && WaitForSingleObject(p, 10000) == WAIT_OBJECT_0) ended = true;
    if (p) CloseHandle(p);
  }
  CloseHandle(snap);
  return ended;
}

// The box of a service state that cannot be read, shown by the timer's tick: a reload that
// arrives while it is open (the main window's reload message) is carried out once the box
// is closed and the tick has returned; the program goes on.
TEST_F(TrayEndToEndStart, AStateReadErrorBoxHoldsAReloadUntilTheTickReturns) {
  if (!GetEnvironmentVariableA("VR_OWN_PREFIX", nullptr, 0))
    GTEST_SKIP() << "ends the prefix's service manager: runs in a prefix of its own (e2e_tray_state_error)";
  ASSERT_NO_FATAL_FAILURE(MakeFolder("state"));
  WriteIni("[Services]\r\nName: RpcSs\r\n"
           "[Config]\r\nID=" + id + "\r\nServiceCheckInterval=1\r\n"
           "TrayIconAllRunning=0\r\nTrayIconSomeRunning=0\r\nTrayIconNoneRunning=0\r\n"
           "[Menu.Right]\r\nType: item; Caption: Exit; Action: Exit\r\n");
  Process running;
  ASSERT_TRUE(Start(running, exe, ""));
  const DWORD pid = running.pi.dwProcessId;
  ASSERT_TRUE(WaitStartEnded(pid)) << "the start did not end";
  HWND main = FindWindowA(nullptr, ("Vantorel[" + id + "]").c_str());
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(DialogsOf(pid).empty()) << DialogTexts(pid);

  ASSERT_TRUE(EndServiceManager());
  ASSERT_TRUE(WaitUntil([&] { return !DialogsOf(pid).empty(); }, 15000)) << "no box of the failed state read";
  std::vector<HWND> boxes = DialogsOf(pid);
  ASSERT_EQ(boxes.size(), 1u) << DialogTexts(pid);
  const std::string text = DialogTexts(pid);
  EXPECT_NE(text.find("EServiceException"), std::string::npos) << text;
  const ULONGLONG before = WriteTime(ini);
  Sleep(50);  // a later write has another time
  DWORD_PTR r = 0;
  ASSERT_NE(SendMessageTimeoutW(main, WM_APP + 2, 0, 0, SMTO_BLOCK, 10000, &r), 0) << "the program does not answer";
  EXPECT_EQ(WriteTime(ini), before) << "the reload ran under the tick's box";
  ShotWindow(boxes[0], "e2e_state_error_box");

  // Closed: the tick returns, the reload follows; its services cannot be opened now, so no
  // tick reads a state again and no box comes.
  PostMessageW(boxes[0], WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WaitUntil([&] { return WriteTime(ini) > before; }, 15000)) << "no reload after the tick";
  EXPECT_NE(SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &r), 0) << "the program does not answer";
  EXPECT_FALSE(running.Ended(0)) << "the program ended";
  EXPECT_TRUE(DialogsOf(pid).empty()) << DialogTexts(pid);
}

// A start while another program holds the .ini file open exclusively: a message box that
// names the file, then the program ends.
TEST_F(TrayEndToEndStart, IniHeldExclusivelyGivesABoxNamingTheFileThenTheEnd) {
  ASSERT_NO_FATAL_FAILURE(MakeFolder("held"));
  WriteIni("[Config]\r\nID=" + id + "\r\n[Menu.Right]\r\nType: item; Caption: Exit; Action: Exit\r\n");
  HANDLE held = CreateFileA(ini.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Process running;
  ASSERT_TRUE(Start(running, exe, ""));
  const DWORD pid = running.pi.dwProcessId;
  std::string text;
  ASSERT_TRUE(WaitUntil(
      [&] {
        text = DialogTexts(pid);
        return !text.empty() || running.Ended(0);
      },
      20000))
      << "no message box";
  DWORD early = 0;
  GetExitCodeProcess(running.pi.hProcess, &early);
  EXPECT_NE(text.find(ini), std::string::npos) << text << " (exit code " << early << ")";
  EXPECT_EQ(FindWindowA(nullptr, ("Vantorel[" + id + "]").c_str()), nullptr);  // no tray program runs
  std::vector<HWND> boxes = DialogsOf(pid);
  ASSERT_EQ(boxes.size(), 1u) << text;
  vr::testsupport::ShotWindow(boxes[0], "e2e_ini_held_box");
  PostMessageW(boxes[0], WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(running.Ended(20000)) << "the program did not end after the box";
  DWORD code = 0;
  GetExitCodeProcess(running.pi.hProcess, &code);
  EXPECT_NE(code, 0u);
  CloseHandle(held);
}

// A text-key item of mode PDF on a document of solid colour pages that the test writes,
// and one on a file that does not exist.
class PdfMessageItem : public ProgramFolder {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeFolder("pdf"));
    doc = dir + "\\colours.pdf";
    files.push_back(doc);
    std::ofstream(doc, std::ios::binary) << vr::fakes::MakeSolidPdf({{0xFF0000}, {0x00FF00}, {0x0000FF}});
    missing = dir + "\\gone.pdf";
    std::ofstream ini(dir + "\\Vantorel.ini", std::ios::binary);
    ini << "[Config]\r\nID=" << id << "\r\n"
        << "TrayIconAllRunning=0\r\nTrayIconSomeRunning=0\r\nTrayIconNoneRunning=0\r\n"
        << "[TextMenu]\r\n"
        << "TextKey1=Colours,0,8,$00000000,$00FFFFFF,W+0,PDF,Colour chart," << doc << "\r\n"
        << "TextKey2=Handbook,0,8,$00000000,$00FFFFFF,W+0,pdf,Handbook,''" << missing << "''\r\n"
        << "[Menu.Right]\r\n"
        // The message item's click replaces the item's action.
        << "Type: item; Caption: Colours; Action: RUN; FileName: %Cmd%; Parameters: /c exit; ShowCmd: hidden\r\n"
        << "Type: item; Caption: Handbook; Action: RUN; FileName: %Cmd%; Parameters: /c exit; ShowCmd: hidden\r\n"
        << "Type: separator\r\n"
        << "Type: item; Caption: Exit; Action: Exit\r\n";
  }
  std::string doc, missing;
};

std::string WindowText(HWND h) {
  char text[1024] = {};
  GetWindowTextA(h, text, sizeof text);
  return text;
}

TEST_F(PdfMessageItem, ShowsTheDocumentTurnsThePageAndTellsOfAMissingFile) {
  Process program;
  ASSERT_TRUE(Start(program, exe, ""));
  HWND main = WaitWindow(nullptr, "Vantorel[" + id + "]", Shown::Any);
  if (!main) Screenshot("e2e_pdf_no_main_window");
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(WaitStartEnded(program.pi.dwProcessId));

  // The first item, highlighted and chosen, opens the document.
  RightClick(main);
  HWND menu = WaitMenuOf(program.pi.dwProcessId);
  ASSERT_NE(menu, nullptr);
  Choose(menu, {VK_DOWN, VK_RETURN});
  HWND form = WaitWindow("TFormPdf", "PDF Viewer");
  ASSERT_NE(form, nullptr) << "the PDF window did not open";
  HWND viewer = FindWindowExA(form, nullptr, "TAdvPDFViewer", nullptr);
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return WindowText(viewer) == doc; })) << WindowText(viewer);

  // A point of the page area below the header, right of the thumbnails: the first page
  // stands there at the start (continuous mode, the document's top).
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  RECT client;
  GetClientRect(viewer, &client);
  POINT probe{(MulDiv(132, dpi, 96) + client.right - GetSystemMetrics(SM_CXVSCROLL)) / 2, MulDiv(80, dpi, 96)};
  ClientToScreen(viewer, &probe);
  const auto shows = [&](COLORREF c) {
    return WaitUntil([&] { return Near(ScreenPixel(probe.x, probe.y), c, 8); }, 10000);
  };
  EXPECT_TRUE(shows(RGB(0xFF, 0, 0))) << "page 1 is not on the screen: " << std::hex << ScreenPixel(probe.x, probe.y);
  ShotWindow(form, "e2e_pdf_page1");

  HWND next = FindWindowExW(form, nullptr, L"Button", L"Next Page");
  ASSERT_NE(next, nullptr);
  SendMessageW(next, BM_CLICK, 0, 0);
  EXPECT_TRUE(shows(RGB(0, 0xFF, 0))) << "page 2 is not on the screen: " << std::hex << ScreenPixel(probe.x, probe.y);
  ShotWindow(form, "e2e_pdf_page2");

  // The second item names a file that is not there: the window says so and stays.
  RightClick(main);
  menu = WaitMenuOf(program.pi.dwProcessId);
  ASSERT_NE(menu, nullptr);
  Choose(menu, {VK_DOWN, VK_DOWN, VK_RETURN});
  const std::string message = "The file \"" + missing + "\" does not exist.";
  EXPECT_TRUE(WaitUntil([&] { return WindowText(viewer) == message; })) << WindowText(viewer);
  EXPECT_TRUE(shows(RGB(0xF5, 0xF5, 0xF5))) << "a page is still shown";
  EXPECT_TRUE(IsWindowVisible(form));
  ShotWindow(form, "e2e_pdf_missing");

  // Exit, the last item, ends the program.
  RightClick(main);
  menu = WaitMenuOf(program.pi.dwProcessId);
  ASSERT_NE(menu, nullptr);
  Choose(menu, {VK_UP, VK_RETURN});
  EXPECT_TRUE(program.Ended(20000)) << "Exit did not end the program";
}

}  // namespace
