// The options window end to end: the real Vantorel.exe under Wine and Xvfb, driven from outside
// through its windows (tray callbacks, button clicks, the common file dialogs and message
// boxes), with its settings read back from Wine's registry. Every wait is a bounded poll.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "acme/acme_crypto.hpp"
#include "acme/openssl_loader.hpp"
#include "certs/win/cert_dialogs_ids.h"
#include "options/autostart.hpp"
#include "options/win/general_options_page_ids.h"
#include "options/win/logon_task_tool_win.hpp"
#include "options/win/look_pages_ids.h"
#include "options/win/scheduler_tab_ids.h"
#include "options/win/internet_probe_win.hpp"
#include "options/options_form.hpp"
#include "platform/win/wstr.hpp"
#include "win/acme/file_rights.hpp"
#include "options/win/update_page_ids.h"
#include "win/support/clipboard.hpp"
#include "win/support/program_hosts.hpp"
#include "win/support/screenshots.hpp"
#include "win/support/test_files.hpp"
#include "win/testservice/program_start_wait.hpp"
#include "win/testservice/registered_test_service.hpp"

using vr::testsupport::ExeFolder;
using vr::testsupport::WaitStartEnded;

namespace {

constexpr UINT kTrayCallback = WM_APP + 1;  // the main window's tray icon callback, icon id 1

struct Process {
  PROCESS_INFORMATION pi{};
  ~Process() {
    if (pi.hProcess) {
      if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 9);
      CloseHandle(pi.hProcess);
      CloseHandle(pi.hThread);
    }
  }
};

// Starts the program, which asks hosts on this machine only (program_hosts.hpp); cwd: its
// current directory, empty for this one's.
bool Start(Process& p, const std::string& exe, const std::string& args, const std::string& cwd = {}) {
  std::string why;
  if (vr::testsupport::StartProgram(exe, args, p.pi, &why, cwd)) return true;
  ADD_FAILURE() << why;
  return false;
}

// Polls `done` every 50 ms for at most ms milliseconds.
bool WaitFor(const std::function<bool()>& done, DWORD ms) {
  for (DWORD t = 0; t <= ms; t += 50) {
    if (done()) return true;
    Sleep(50);
  }
  return false;
}

std::vector<HWND> TopWindows(DWORD pid, const wchar_t* cls) {
  struct Ctx {
    DWORD pid;
    const wchar_t* cls;
    std::vector<HWND> out;
  } ctx{pid, cls, {}};
  EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        auto* c = reinterpret_cast<Ctx*>(lp);
        DWORD p = 0;
        GetWindowThreadProcessId(h, &p);
        wchar_t name[64] = {};
        GetClassNameW(h, name, 64);
        if (p == c->pid && lstrcmpW(name, c->cls) == 0 && IsWindowVisible(h)) c->out.push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&ctx));
  return ctx.out;
}

std::wstring Text(HWND h) {
  wchar_t buf[1024] = {};
  GetWindowTextW(h, buf, 1024);
  return buf;
}

// The whole text of a dialog: its caption and its static texts.
std::wstring DialogText(HWND dlg) {
  std::wstring all = Text(dlg);
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) all += L"\n" + Text(c);
  return all;
}

// A visible dialog of the process whose text holds `part`.
HWND WaitDialog(DWORD pid, const std::wstring& part, DWORD ms = 20000) {
  HWND found = nullptr;
  WaitFor(
      [&] {
        for (HWND d : TopWindows(pid, L"#32770"))
          if (DialogText(d).find(part) != std::wstring::npos) found = d;
        return found != nullptr;
      },
      ms);
  return found;
}

void CloseBox(HWND box) { PostMessageW(box, WM_COMMAND, IDOK, 0); }

// Answers a message box and waits until it is gone.
void AnswerBox(HWND box) {
  CloseBox(box);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 10000)) << "the message stayed";
}

// The display's pixels per inch.
int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// The screen with the window drawn afresh, named with the display's pixels per inch.
void ShotRedrawn(HWND w, const std::string& name) {
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  vr::testsupport::Screenshot(name + "-" + std::to_string(ScreenDpi()));
}

// Whether the keyboard focus of the window's thread comes to the control.
bool FocusComesTo(DWORD thread, HWND control) {
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  return WaitFor([&] { return GetGUIThreadInfo(thread, &gui) && gui.hwndFocus == control; }, 5000);
}

// The page of a tab: the child dialog with the tab's index as its id.
HWND Sheet(HWND options, vr::options::OptionsTabId tab) {
  for (HWND c = GetWindow(options, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t name[64] = {};
    GetClassNameW(c, name, 64);
    if (lstrcmpW(name, L"#32770") == 0 && GetDlgCtrlID(c) == static_cast<int>(tab)) return c;
  }
  return nullptr;
}

HWND Child(HWND parent, const wchar_t* cls, const wchar_t* text) {
  return FindWindowExW(parent, nullptr, cls, text);
}

// The external address on the first tab: the first static of the tab that tells of its clicks.
HWND ExternalAddress(HWND first) {
  for (HWND c = GetWindow(first, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t cls[32] = {};
    GetClassNameW(c, cls, 32);
    if (lstrcmpiW(cls, L"Static") == 0 && (GetWindowLongW(c, GWL_STYLE) & SS_NOTIFY) && IsWindowVisible(c)) return c;
  }
  return nullptr;
}

// Shows a tab's page as a click on its tab does (the tab's place asked of the tab control in
// memory of the program's own); false when it does not show (bounded).
bool ShowTab(HANDLE process, HWND options, vr::options::OptionsTabId tab) {
  HWND tabs = Child(options, WC_TABCONTROLW, nullptr);
  const int index = static_cast<int>(tab);
  void* remote = VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!remote) return false;
  RECT r{};
  const bool placed = SendMessageW(tabs, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(remote)) &&
                      ReadProcessMemory(process, remote, &r, sizeof r, nullptr);
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  if (!placed) return false;
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  PostMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(tabs, WM_LBUTTONUP, 0, at);
  return WaitFor([&] { return IsWindowVisible(Sheet(options, tab)) != FALSE; }, 10000);
}

// The common file dialog: the file name typed into its name box, then OK.
void ChooseFile(HWND dlg, const std::string& path) {
  std::wstring w(path.begin(), path.end());
  HWND name = GetDlgItem(dlg, 0x47C);  // cmb13, the explorer-style name box
  if (!name) name = GetDlgItem(dlg, 0x480);  // edt1
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(w.c_str()));
  PostMessageW(dlg, WM_COMMAND, IDOK, 0);
}

// Read with every sharing right, so that the program can replace the file meanwhile (its
// configuration load writes the .ini file to a temporary file and then replaces it).
std::string ReadFile(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string out;
  char buf[4096];
  DWORD got = 0;
  while (::ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
  CloseHandle(h);
  return out;
}

// A control anywhere below parent, by its id.
HWND Descendant(HWND parent, int id) {
  struct Ctx {
    int id;
    HWND found;
  } ctx{id, nullptr};
  EnumChildWindows(
      parent,
      [](HWND h, LPARAM lp) -> BOOL {
        auto* c = reinterpret_cast<Ctx*>(lp);
        if (GetDlgCtrlID(h) != c->id) return TRUE;
        c->found = h;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&ctx));
  return ctx.found;
}

// The text of another process's control (GetWindowText gives only captions there).
std::wstring ControlText(HWND h) {
  wchar_t buf[1024] = {};
  SendMessageW(h, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buf));
  return buf;
}

std::wstring ReadText(const std::wstring& key, const wchar_t* name) {
  wchar_t buf[1024] = {};
  DWORD size = sizeof buf;
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
    return L"(none)";
  return buf;
}

bool ReadDword(const std::wstring& key, const wchar_t* name, DWORD& value) {
  DWORD size = sizeof value;
  return RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) ==
         ERROR_SUCCESS;
}

void WriteDword(const std::wstring& key, const wchar_t* name, DWORD value) {
  RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_DWORD, &value, sizeof value);
}

void WriteText(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_SZ, value.c_str(),
                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

bool KeyExists(const std::wstring& key) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// The files of a folder whose names match the pattern.
std::vector<std::string> Files(const std::string& folder, const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder + "\\" + pattern).c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return names;
}

// The temporary folder (TMP and TEMP) of the programs this test starts, while it lives.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& folder) {
    for (const char* name : {"TMP", "TEMP"}) {
      char old[4096] = {};
      DWORD n = GetEnvironmentVariableA(name, old, sizeof old);
      saved_.emplace_back(name, n ? std::optional<std::string>(old) : std::nullopt);
      SetEnvironmentVariableA(name, folder.c_str());
    }
  }
  ~TemporaryFolder() {
    for (const auto& [name, value] : saved_) SetEnvironmentVariableA(name, value ? value->c_str() : nullptr);
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

class OptionsWindowEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    id = "ow" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount());
    base = "VantorelOw" + id;
    dir = std::string(tmp) + "vr_" + id;
    CreateDirectoryA(dir.c_str(), nullptr);
    exe = dir + "\\" + base + ".exe";
    ASSERT_TRUE(vr::testsupport::CopyProgram(exe));
    key = L"Software\\" + std::wstring(base.begin(), base.end()) + L"64";
    // Every host the program asks is on loopback (the copy's settings): the probe answers
    // there, and the update and external-address requests are refused at once by a closed port.
    WriteDword(key + L"\\Update", L"UpdatePort", 9);
    WriteDword(key + L"\\Update", L"ExternalIpPort", 9);
    WriteIni();
  }
  void TearDown() override {
    if (main) PostMessageW(main, WM_CLOSE, 0, 0);
    if (program.pi.hProcess) WaitForSingleObject(program.pi.hProcess, 10000);
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Kelvora\\Task Scheduler\\Vantorel");
  }
  void WriteIni() {
    std::ofstream ini(dir + "\\" + base + ".ini", std::ios::binary);
    ini << "[Config]\r\nID=" << id << "\r\n"
        << "TrayIconAllRunning=0\r\nTrayIconSomeRunning=0\r\nTrayIconNoneRunning=0\r\n"
        << "[StartupAction]\r\nAction: Options\r\n"
        << "[DoubleClickAction]\r\nAction: Options\r\n"
        << "[Menu.Right]\r\nType: item; Caption: Options; Action: Options\r\n"
        << "Type: item; Caption: Exit; Action: Exit\r\n";
  }
  // Starts the program; its start-up action opens the options window.
  HWND StartProgram(const std::string& cwd = {}) {
    EXPECT_TRUE(Start(program, exe, "", cwd));
    pid = program.pi.dwProcessId;
    EXPECT_TRUE(WaitStartEnded(pid)) << "the start did not end";
    std::string caption = "Vantorel[" + id + "]";
    WaitFor([&] { return (main = FindWindowA(nullptr, caption.c_str())) != nullptr; }, 20000);
    EXPECT_NE(main, nullptr);
    return WaitOptions();
  }
  HWND WaitOptions(DWORD ms = 20000) {
    HWND w = nullptr;
    WaitFor(
        [&] {
          auto all = TopWindows(pid, L"TAboutDiag");
          w = all.empty() ? nullptr : all.front();
          return w != nullptr;
        },
        ms);
    return w;
  }
  // Clicks a button of a page and closes the message box it ends with.
  void ClickAndConfirm(HWND page, const wchar_t* button, const wchar_t* message) {
    PostMessageW(Child(page, L"Button", button), BM_CLICK, 0, 0);
    HWND box = WaitDialog(pid, message);
    ASSERT_NE(box, nullptr) << "no message after " << std::string(button, button + wcslen(button));
    CloseBox(box);
  }
  // Clicks a button of a page that opens a file dialog and chooses the file in it: the dialog,
  // or null when none came.
  HWND ChooseThrough(HWND page, const wchar_t* button, const wchar_t* title, const std::string& file) {
    PostMessageW(Child(page, L"Button", button), BM_CLICK, 0, 0);
    HWND dialog = WaitDialog(pid, title);
    if (dialog) ChooseFile(dialog, file);
    return dialog;
  }
  // Clicks a save button of a page that is to refuse: the refusal's box, or null when none came.
  HWND ClickForRefusal(HWND page, const wchar_t* button, const std::wstring& message) {
    PostMessageW(Child(page, L"Button", button), BM_CLICK, 0, 0);
    return WaitDialog(pid, message);
  }
  // A number of the Custom look key, or nothing.
  std::optional<DWORD> Custom(const wchar_t* name) {
    DWORD v = 0;
    if (!ReadDword(key + L"\\Custom", name, v)) return std::nullopt;
    return v;
  }
  size_t OptionsCount() { return TopWindows(pid, L"TAboutDiag").size(); }
  void DoubleClickTray() { PostMessageW(main, kTrayCallback, 1, WM_LBUTTONDBLCLK); }
  void CloseOptions(HWND w) {
    PostMessageW(w, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(w); }, 10000));
  }

  Process program;
  DWORD pid = 0;
  HWND main = nullptr;
  std::string id, base, dir, exe;
  std::wstring key;
};

}  // namespace

TEST_F(OptionsWindowEndToEnd, OneWindowTwelveTabsStoredSizeCentredAndAgainAfterClosing) {
  // A stored size and position: the size is used, the position never. The probe aims at
  // 0.0.0.1, which the system refuses to send to: offline without a packet leaving the machine.
  WriteDword(key + L"\\SelfCert", L"Width", 900);
  WriteDword(key + L"\\SelfCert", L"Height", 540);
  WriteDword(key + L"\\SelfCert", L"Left", 3);
  WriteDword(key + L"\\SelfCert", L"Top", 4);
  WriteText(key + L"\\Update", L"InternetAliveHost", L"0.0.0.1");

  HWND w = StartProgram();
  ASSERT_NE(w, nullptr) << "the start-up action opened no options window";
  EXPECT_EQ(Text(w), L"Vantorel");
  HWND tab = Child(w, WC_TABCONTROLW, nullptr);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 12);
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, 900);
  EXPECT_EQ(r.bottom - r.top, 540);
  EXPECT_NEAR(r.left, (GetSystemMetrics(SM_CXSCREEN) - 900) / 2, 1);
  EXPECT_NEAR(r.top, (GetSystemMetrics(SM_CYSCREEN) - 540) / 2, 1);

  // Offline by the probe: the first tab says so.
  HWND first = Sheet(w, vr::options::OptionsTabId::Vantorel);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(Child(first, L"Static", L"Service Network Not Available"), nullptr);

  // The double-click action (Options) while the window is open makes no second window.
  DoubleClickTray();
  EXPECT_FALSE(WaitFor([&] { return OptionsCount() > 1; }, 2000));
  EXPECT_EQ(OptionsCount(), 1u);

  // Closed: the placement is written, and a double-click opens a new window.
  CloseOptions(w);
  DWORD height = 0;
  EXPECT_TRUE(ReadDword(key + L"\\SelfCert", L"Height", height));
  EXPECT_EQ(height, 540u);
  DoubleClickTray();
  HWND again = WaitOptions(10000);
  ASSERT_NE(again, nullptr) << "the double-click after closing opened nothing";
  EXPECT_EQ(OptionsCount(), 1u);
  CloseOptions(again);
}

TEST_F(OptionsWindowEndToEnd, SaveOptionsWritesTheFourValuesAndReloads) {
  HWND w = StartProgram();
  ASSERT_NE(w, nullptr);
  HWND sheet = Sheet(w, vr::options::OptionsTabId::Options);
  ASSERT_NE(sheet, nullptr);
  HWND days = Child(sheet, UPDOWN_CLASSW, nullptr);
  ASSERT_NE(days, nullptr);
  SendMessageW(days, UDM_SETPOS32, 0, 42);
  // The first "Automatic" is the left menu's hot keys.
  HWND automatic = Child(sheet, L"Button", L"Automatic");
  ASSERT_NE(automatic, nullptr);
  SendMessageW(automatic, BM_CLICK, 0, 0);

  // The reload rewrites the .ini file's Options section: take it out first.
  const std::string iniPath = dir + "\\" + base + ".ini";
  WriteIni();
  ASSERT_EQ(ReadFile(iniPath).find("[Options]"), std::string::npos);

  ClickAndConfirm(sheet, L"Save Options", L"Save Options Successfully.");
  EXPECT_EQ(Custom(L"ReadSpinEditNbDays"), 42u);
  EXPECT_EQ(Custom(L"HotKeysLeft"), 2u);
  EXPECT_TRUE(Custom(L"HotKeysRight"));
  EXPECT_TRUE(Custom(L"StyleMenuItems"));
  EXPECT_TRUE(WaitFor([&] { return ReadFile(iniPath).find("[Options]") != std::string::npos; }, 15000))
      << "no configuration reload after Save Options";

  // Online against the loopback host: a window opened after the probe's answer no longer says
  // the network is not available.
  CloseOptions(w);
  bool online = WaitFor(
      [&] {
        DoubleClickTray();
        HWND o = WaitOptions(5000);
        if (!o) return false;
        HWND s = Sheet(o, vr::options::OptionsTabId::Vantorel);
        bool offline = Child(s, L"Static", L"Service Network Not Available") != nullptr;
        PostMessageW(o, WM_CLOSE, 0, 0);
        WaitFor([&] { return !IsWindowVisible(o); }, 5000);
        return !offline;
      },
      30000);
  EXPECT_TRUE(online);
}

// With LongProcessing set, Save Options reloads through the wait window's large panel before it
// says that the options were saved, and the wait window is gone again by then.
TEST_F(OptionsWindowEndToEnd, SaveOptionsAfterLongProcessingReloadsBeforeItsMessage) {
  const std::string iniPath = dir + "\\" + base + ".ini";
  {
    std::ofstream ini(iniPath, std::ios::binary | std::ios::app);
    ini << "[ScreenWaitMessage]\r\nLongProcessing=1\r\n";
  }
  HWND w = StartProgram();
  ASSERT_NE(w, nullptr);
  HWND sheet = Sheet(w, vr::options::OptionsTabId::Options);
  ASSERT_NE(sheet, nullptr);
  // The reload rewrites the .ini file's Options section: take it out first.
  WriteIni();
  {
    std::ofstream ini(iniPath, std::ios::binary | std::ios::app);
    ini << "[ScreenWaitMessage]\r\nLongProcessing=1\r\n";
  }
  ASSERT_EQ(ReadFile(iniPath).find("[Options]"), std::string::npos);
  PostMessageW(Child(sheet, L"Button", L"Save Options"), BM_CLICK, 0, 0);
  HWND box = WaitDialog(pid, L"Save Options Successfully.");
  ASSERT_NE(box, nullptr);
  EXPECT_NE(ReadFile(iniPath).find("[Options]"), std::string::npos) << "the message came before the reload";
  EXPECT_TRUE(TopWindows(pid, L"TWaitMessage").empty()) << "the wait window stayed";
  CloseBox(box);
}

TEST_F(OptionsWindowEndToEnd, SelfSignedFieldsKeptBetweenWindowsEachStartingAFreshCertificate) {
  HWND w = StartProgram();
  ASSERT_NE(w, nullptr);
  HWND sheet = Sheet(w, vr::options::OptionsTabId::SelfSigned);
  ASSERT_NE(sheet, nullptr);
  HWND organization = Descendant(sheet, IDC_ORGANIZATION);
  HWND commonName = Descendant(sheet, IDC_CN);
  HWND webIp = Descendant(sheet, IDC_WEBIP);
  ASSERT_TRUE(organization && commonName && webIp);
  EXPECT_EQ(ControlText(webIp), L"127.0.0.1");
  // Its list: loopback on top, then this computer's addresses by adapter; no 0.0.0.0 entry.
  const int items = static_cast<int>(SendMessageW(webIp, CB_GETCOUNT, 0, 0));
  ASSERT_GE(items, 2);
  auto item = [&](int i) {
    wchar_t buf[512] = {};
    SendMessageW(webIp, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    return std::wstring(buf);
  };
  EXPECT_EQ(item(0), L"127.0.0.1");
  for (int i = 0; i < items; ++i) EXPECT_NE(item(i), L"0.0.0.0") << i;
  // The OpenSSL the certificate tools run with, in the tab's log.
  EXPECT_EQ(ControlText(Descendant(sheet, IDC_VERIFY_LOG)).rfind(L"SSL/TLS DLL: OpenSSL 3", 0), 0u)
      << ControlText(Descendant(sheet, IDC_VERIFY_LOG));
  SendMessageW(organization, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Example, Inc."));
  SendMessageW(commonName, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"www.example.org"));
  SendMessageW(webIp, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"0.0.0.0"));
  CloseOptions(w);
  EXPECT_EQ(ReadText(key + L"\\SelfCert", L"CertOrganization_Text"), L"Example, Inc.");
  EXPECT_EQ(ReadText(key + L"\\SelfCert", L"CertCommonName_Text"), L"www.example.org");
  EXPECT_EQ(ReadText(key + L"\\SelfCert", L"OAuthWebIP_Text"), L"0.0.0.0");

  // The next window has the organisation back; the common name and the address start afresh.
  DoubleClickTray();
  HWND again = WaitOptions(10000);
  ASSERT_NE(again, nullptr);
  sheet = Sheet(again, vr::options::OptionsTabId::SelfSigned);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(ControlText(Descendant(sheet, IDC_ORGANIZATION)), L"Example, Inc.");
  EXPECT_EQ(ControlText(Descendant(sheet, IDC_CN)), L"");
  EXPECT_EQ(ControlText(Descendant(sheet, IDC_WEBIP)), L"127.0.0.1");
}

// The certificate text of "Let's Encrypt" lives in the memo of the Options tab (the mouse
// buttons group): Load... reads "Domaine.crt" of the current directory into it and Save...
// writes it to "Domain.crt" there.
TEST_F(OptionsWindowEndToEnd, TheCertificateIsLoadedIntoAndSavedFromTheOptionsTabsMemo) {
  const std::string cwd = dir + "\\current";
  CreateDirectoryA(cwd.c_str(), nullptr);
  const std::string pem = ReadFile("Z:" + std::string(VR_FIXTURES) + "/certs/ca_cert.pem");
  ASSERT_NE(pem.find("-----BEGIN CERTIFICATE-----"), std::string::npos);
  {
    std::ofstream(cwd + "\\Domaine.crt", std::ios::binary) << pem;
  }
  HWND w = StartProgram(cwd);
  ASSERT_NE(w, nullptr);
  HWND order = Sheet(w, vr::options::OptionsTabId::LetsEncrypt);
  HWND memo = Descendant(Sheet(w, vr::options::OptionsTabId::Options), IDC_GEN_MEMO);
  ASSERT_NE(order, nullptr);
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(ControlText(memo).rfind(L"Warning: As soon as the box is ticked", 0), 0u);

  PostMessageW(Descendant(order, IDC_LOAD), BM_CLICK, 0, 0);
  HWND load = WaitDialog(pid, L"Load a Domain certificate");
  ASSERT_NE(load, nullptr) << "no file prompt after Load...";
  HWND name = GetDlgItem(load, 0x47C);
  if (!name) name = GetDlgItem(load, 0x480);
  EXPECT_EQ(ControlText(name), L"Domaine.crt");
  PostMessageW(load, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor([&] { return ControlText(memo).rfind(L"-----BEGIN CERTIFICATE-----", 0) == 0; }, 10000))
      << "the memo holds: " << std::string(ControlText(memo).begin(), ControlText(memo).end());

  EnableWindow(Descendant(order, IDC_SAVE), TRUE);  // enabled by an order's certificate
  PostMessageW(Descendant(order, IDC_SAVE), BM_CLICK, 0, 0);
  HWND save = WaitDialog(pid, L"Save the Domain certificate");
  ASSERT_NE(save, nullptr) << "no file prompt after Save...";
  name = GetDlgItem(save, 0x47C);
  if (!name) name = GetDlgItem(save, 0x480);
  EXPECT_EQ(ControlText(name), L"Domain.crt");
  PostMessageW(save, WM_COMMAND, IDOK, 0);
  std::string saved;
  ASSERT_TRUE(WaitFor([&] { return !(saved = ReadFile(cwd + "\\Domain.crt")).empty(); }, 10000)) << "nothing saved";
  auto lines = [](std::string t) {
    t.erase(std::remove(t.begin(), t.end(), '\r'), t.end());
    while (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
  };
  EXPECT_EQ(lines(saved), lines(pem));
  for (const char* f : {"Domain.crt", "Domaine.crt"}) DeleteFileA((cwd + "\\" + f).c_str());
  RemoveDirectoryA(cwd.c_str());
}

TEST_F(OptionsWindowEndToEnd, BackupSavedAndRestoredThroughRegeditAndACraftedFileRefusedWhole) {
  WriteDword(key + L"\\Custom", L"HotKeysLeft", 2);
  WriteText(key + L"\\Custom", L"LeftCaptionBarText", L"C:\\bar \"left\"");
  // A value name with line breaks stays one line of the backup, and comes back.
  const std::wstring twoLines = L"Two\r\nlines\n";
  WriteDword(key + L"\\Custom", twoLines.c_str(), 5);
  // The program's own temporary folder: the copy handed to the registry editor goes from it.
  const std::string temp = dir + "\\temp";
  CreateDirectoryA(temp.c_str(), nullptr);
  TemporaryFolder own(temp);
  HWND w = StartProgram();
  ASSERT_NE(w, nullptr);
  HWND sheet = Sheet(w, vr::options::OptionsTabId::Options);
  ASSERT_NE(sheet, nullptr);

  const std::string backup = dir + "\\backup.reg";
  HWND save = ChooseThrough(sheet, L"Save Bakup", L"Save Backup Resistry", backup);
  ASSERT_NE(save, nullptr);
  HWND saved = WaitDialog(pid, L"Successfully.");
  ASSERT_NE(saved, nullptr);
  CloseBox(saved);
  ASSERT_NE(ReadFile(backup).size(), 0u);

  // Changed after the backup; the restore (through the real regedit) brings it back.
  WriteDword(key + L"\\Custom", L"HotKeysLeft", 0);
  WriteText(key + L"\\Custom", L"LeftCaptionBarText", L"changed");
  RegDeleteKeyValueW(HKEY_CURRENT_USER, (key + L"\\Custom").c_str(), twoLines.c_str());
  HWND open = ChooseThrough(sheet, L"Restore Backup", L"Restore Backup Registry", backup);
  ASSERT_NE(open, nullptr);
  // The window closes once the registry editor was started, which imports the file and reports
  // its own outcome: no box of the program's own.
  EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(w); }, 10000));
  DWORD v = 9;
  EXPECT_TRUE(WaitFor([&] { return ReadDword(key + L"\\Custom", L"HotKeysLeft", v) && v == 2; }, 60000));
  EXPECT_EQ(v, 2u);
  for (HWND d : TopWindows(pid, L"#32770")) ADD_FAILURE() << "a box of the program: " << DialogText(d).size();
  // The copy goes once the editor has ended.
  EXPECT_TRUE(WaitFor([&] { return Files(temp, "vrr*").empty(); }, 60000)) << "the copy stayed";
  wchar_t text[64] = {};
  DWORD size = sizeof text;
  RegGetValueW(HKEY_CURRENT_USER, (key + L"\\Custom").c_str(), L"LeftCaptionBarText", RRF_RT_REG_SZ, nullptr, text,
               &size);
  EXPECT_STREQ(text, L"C:\\bar \"left\"");
  EXPECT_TRUE(ReadDword(key + L"\\Custom", twoLines.c_str(), v));
  EXPECT_EQ(v, 5u);

  // A crafted file that writes the program's key and another one: refused whole.
  const std::wstring evil = L"Software\\VantorelEvil" + std::wstring(id.begin(), id.end());
  const std::string crafted = dir + "\\crafted.reg";
  {
    std::string evilA(evil.begin(), evil.end());
    std::ofstream f(crafted, std::ios::binary);
    f << "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\" << std::string(key.begin(), key.end())
      << "\\Custom]\r\n\"Planted\"=\"1\"\r\n\r\n[HKEY_CURRENT_USER\\" << evilA << "]\r\n\"Run\"=\"evil.exe\"\r\n";
  }
  DoubleClickTray();
  HWND w2 = WaitOptions(10000);
  ASSERT_NE(w2, nullptr);
  HWND open2 = ChooseThrough(Sheet(w2, vr::options::OptionsTabId::Options), L"Restore Backup", L"Restore Backup Registry", crafted);
  ASSERT_NE(open2, nullptr);
  HWND refused = WaitDialog(pid, L"refused");
  ASSERT_NE(refused, nullptr);
  EXPECT_NE(DialogText(refused).find(L"VantorelEvil"), std::wstring::npos);
  // The message first; then the window closes, as after any chosen file.
  EXPECT_TRUE(IsWindowVisible(w2));
  CloseBox(refused);
  EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(w2); }, 10000)) << "the window stayed after a refused file";
  EXPECT_FALSE(KeyExists(evil));
  wchar_t planted[8] = {};
  DWORD psize = sizeof planted;
  EXPECT_NE(RegGetValueW(HKEY_CURRENT_USER, (key + L"\\Custom").c_str(), L"Planted", RRF_RT_REG_SZ, nullptr, planted,
                         &psize),
            ERROR_SUCCESS);
}

// A key whose name holds a line break cannot be a key line of the backup: the backup is written
// without it and the message names it instead of saying "Successfully.".
TEST_F(OptionsWindowEndToEnd, ABackupLeavesOutAKeyWhoseNameHoldsALineBreakAndSaysSo) {
  const std::wstring odd = key + L"\\Custom\\Two\r\nlines";
  WriteDword(odd, L"Inside", 1);
  ASSERT_TRUE(KeyExists(odd)) << "the registry refused the name";
  WriteDword(key + L"\\Update", L"Kept", 2);
  HWND w = StartProgram();
  ASSERT_NE(w, nullptr);
  HWND sheet = Sheet(w, vr::options::OptionsTabId::Options);
  ASSERT_NE(sheet, nullptr);
  const std::string backup = dir + "\\partial.reg";
  HWND save = ChooseThrough(sheet, L"Save Bakup", L"Save Backup Resistry", backup);
  ASSERT_NE(save, nullptr);
  HWND box = WaitDialog(pid, L"without these keys");
  ASSERT_NE(box, nullptr) << "no message naming the key left out";
  vr::testsupport::Screenshot("backup_left_out-" + std::to_string(ScreenDpi()));
  const std::wstring text = DialogText(box);
  EXPECT_NE(text.find(L"HKEY_CURRENT_USER\\" + key + L"\\Custom\\Two"), std::wstring::npos);
  EXPECT_EQ(text.find(L"Successfully."), std::wstring::npos);
  CloseBox(box);
  // The rest is there, and the file reads back whole: the restore takes it.
  const std::string bytes = ReadFile(backup);
  std::wstring file(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
  EXPECT_NE(file.find(L"\"Kept\"=dword:00000002"), std::wstring::npos);
  EXPECT_EQ(file.find(L"Inside"), std::wstring::npos);
  HWND open = ChooseThrough(sheet, L"Restore Backup", L"Restore Backup Registry", backup);
  ASSERT_NE(open, nullptr);
  EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(w); }, 10000));
  for (HWND d : TopWindows(pid, L"#32770")) ADD_FAILURE() << "a box of the program: " << DialogText(d).size();
}

// The file dialog waits with the program's messages handled: the window may be closed and a new
// one opened meanwhile. The closed window's dialog then ends without a word, and nothing of the
// closed window is used after it was freed.
TEST_F(OptionsWindowEndToEnd, AWindowClosedWhileItsRestoreDialogIsOpenShowsNothingMore) {
  HWND w = StartProgram();
  ASSERT_NE(w, nullptr);
  PostMessageW(Child(Sheet(w, vr::options::OptionsTabId::Options), L"Button", L"Restore Backup"), BM_CLICK, 0, 0);
  HWND open = WaitDialog(pid, L"Restore Backup Registry");
  ASSERT_NE(open, nullptr);
  PostMessageW(w, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(w); }, 10000));
  DoubleClickTray();
  HWND again = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (again = WaitOptions(1000)) != nullptr && again != w; }, 10000));
  if (IsWindow(open)) PostMessageW(open, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(WaitDialog(pid, L"Exiting the Restore Backup.", 3000), nullptr) << "the closed window spoke";
  EXPECT_EQ(WaitForSingleObject(program.pi.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the program ended";
  EXPECT_TRUE(IsWindowVisible(again));
  CloseOptions(again);
}

// Cancelling either file dialog says so, and the window stays open.
TEST_F(OptionsWindowEndToEnd, CancellingTheBackupOrTheRestoreSaysSoAndKeepsTheWindow) {
  HWND w = StartProgram();
  ASSERT_NE(w, nullptr);
  HWND sheet = Sheet(w, vr::options::OptionsTabId::Options);
  ASSERT_NE(sheet, nullptr);
  const struct {
    const wchar_t* button;
    const wchar_t* dialog;
    const wchar_t* message;
  } cases[] = {
      {L"Save Bakup", L"Save Backup Resistry", L"Exiting Backup."},
      {L"Restore Backup", L"Restore Backup Registry", L"Exiting the Restore Backup."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dialog, c.dialog + wcslen(c.dialog)));
    PostMessageW(Child(sheet, L"Button", c.button), BM_CLICK, 0, 0);
    HWND dlg = WaitDialog(pid, c.dialog);
    ASSERT_NE(dlg, nullptr);
    PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
    HWND box = WaitDialog(pid, c.message);
    ASSERT_NE(box, nullptr) << "no message after the cancelled dialog";
    CloseBox(box);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 10000));
    EXPECT_FALSE(WaitFor([&] { return !IsWindowVisible(w); }, 1000)) << "the window closed";
  }
  CloseOptions(w);
}

// Without a temporary folder the copy for the registry editor can be made in, the restore says
// so and stops; nothing is imported, no temporary file is left behind, and the window closes.
TEST_F(OptionsWindowEndToEnd, ARestoreWithoutAUsableTemporaryFolderSaysSoAndLeavesNothing) {
  WriteDword(key + L"\\Custom", L"HotKeysLeft", 2);
  const std::string backup = dir + "\\backup.reg";
  {
    std::ofstream f(backup, std::ios::binary);
    f << "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\" << std::string(key.begin(), key.end())
      << "\\Custom]\r\n\"HotKeysLeft\"=dword:00000001\r\n";
  }
  const struct {
    const char* name;
    std::string folder;
    const wchar_t* message;
  } cases[] = {
      {"a folder that does not exist", dir + "\\no such folder", L"No temporary file can be made in"},
      {"a name longer than a path may be", dir + "\\" + std::string(300, 'a'), L"The temporary folder cannot be used"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND w = nullptr;
    {
      TemporaryFolder unusable(c.folder);
      w = StartProgram();
    }
    ASSERT_NE(w, nullptr);
    HWND sheet = Sheet(w, vr::options::OptionsTabId::Options);
    HWND open = ChooseThrough(sheet, L"Restore Backup", L"Restore Backup Registry", backup);
    ASSERT_NE(open, nullptr);
    HWND failed = WaitDialog(pid, c.message);
    ASSERT_NE(failed, nullptr);
    WaitFor([&] { return !IsWindow(open) || !IsWindowVisible(open); }, 10000);
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    vr::testsupport::Screenshot(std::string("restore_no_temp-") + (c.folder.size() > 260 ? "long" : "missing"));
    EXPECT_NE(DialogText(failed).find(L"Nothing was restored."), std::wstring::npos);
    EXPECT_TRUE(IsWindowVisible(w));  // the message first
    CloseBox(failed);
    // Then the window closes, as after any chosen file.
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(w); }, 10000)) << "the window stayed";
    DWORD v = 9;
    EXPECT_TRUE(ReadDword(key + L"\\Custom", L"HotKeysLeft", v));
    EXPECT_EQ(v, 2u);
    EXPECT_TRUE(Files(dir, "vrr*").empty());
    PostMessageW(main, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(program.pi.hProcess, 20000), WAIT_OBJECT_0);
    CloseHandle(program.pi.hProcess);
    CloseHandle(program.pi.hThread);
    program.pi = {};
    main = nullptr;
  }
}

namespace {

// The visible popup menu of the process.
HWND WaitMenu(DWORD pid) {
  HWND menu = nullptr;
  WaitFor(
      [&] {
        auto all = TopWindows(pid, L"#32768");
        menu = all.empty() ? nullptr : all.front();
        return menu != nullptr;
      },
      10000);
  return menu;
}

// Pixels of the colour along the middle row of the menu's first item, read from the screen.
int CountPixels(HWND menu, COLORREF colour) {
  RECT r;
  GetWindowRect(menu, &r);
  HDC screen = GetDC(nullptr);
  int y = r.top + 12, count = 0;
  for (int x = r.left; x < r.right; ++x)
    if (GetPixel(screen, x, y) == colour) ++count;
  ReleaseDC(nullptr, screen);
  return count;
}

void CloseMenu(HWND menu) {
  PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 1);
  PostMessageW(menu, WM_KEYUP, VK_ESCAPE, 0xC0000001);
  WaitFor([&] { return !IsWindowVisible(menu); }, 5000);
}

// The colour dialog of a colour panel: red, green and blue typed in, then OK.
void PickColour(DWORD pid, HWND sheet, const wchar_t* panelCaption, int r, int g, int b) {
  HWND panel = Child(sheet, L"Static", panelCaption);
  ASSERT_NE(panel, nullptr);
  PostMessageW(sheet, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(panel), STN_DBLCLK), reinterpret_cast<LPARAM>(panel));
  HWND dlg = nullptr;
  ASSERT_TRUE(WaitFor(
      [&] {
        for (HWND d : TopWindows(pid, L"#32770"))
          if (GetDlgItem(d, 706)) dlg = d;  // the red edit of the colour dialog
        return dlg != nullptr;
      },
      10000));
  const int ids[] = {706, 707, 708};
  const int values[] = {r, g, b};
  for (int i = 0; i < 3; ++i) {
    std::wstring v = std::to_wstring(values[i]);
    SendMessageW(GetDlgItem(dlg, ids[i]), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(v.c_str()));
  }
  PostMessageW(dlg, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(dlg) || !IsWindowVisible(dlg); }, 10000));
}

}  // namespace

TEST_F(OptionsWindowEndToEnd, LookEditorsChangeTheTrayMenusColoursAfterSave) {
  HWND w = StartProgram();
  ASSERT_NE(w, nullptr);
  const COLORREF picked = RGB(200, 30, 40);

  PostMessageW(main, kTrayCallback, 1, WM_RBUTTONDOWN);
  PostMessageW(main, kTrayCallback, 1, WM_RBUTTONUP);
  HWND before = WaitMenu(pid);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(CountPixels(before, picked), 0);
  CloseMenu(before);

  // The right menu's background gradient, start and end, in one colour; then Save Custom.
  HWND sheet = Sheet(w, vr::options::OptionsTabId::CustomItems);
  ASSERT_NE(sheet, nullptr);
  PickColour(pid, sheet, L"Gradient BackGround Start", 200, 30, 40);
  PickColour(pid, sheet, L"Gradient BackGround End", 200, 30, 40);
  ClickAndConfirm(sheet, L"Save Custom", L"Custom Successfully Saved.");
  EXPECT_EQ(Custom(L"ReadColorBckgStart"), static_cast<DWORD>(picked));

  PostMessageW(main, kTrayCallback, 1, WM_RBUTTONDOWN);
  PostMessageW(main, kTrayCallback, 1, WM_RBUTTONUP);
  HWND after = WaitMenu(pid);
  ASSERT_NE(after, nullptr);
  EXPECT_GT(CountPixels(after, picked), 20) << "the menu's items are not drawn in the saved colour";
  CloseMenu(after);
}

// A colour picked shows in the tray menu at its next popup, before any save, although the
// options window wrote the look's registry key when it was created; Save Custom then stores
// the pick in both its forms.
TEST_F(OptionsWindowEndToEnd, APickShowsAtTheNextPopupAndSaveCustomStoresBothFormsOfIt) {
  HWND w = StartProgram();
  ASSERT_NE(w, nullptr);
  const COLORREF picked = RGB(200, 30, 40);
  HWND sheet = Sheet(w, vr::options::OptionsTabId::CustomItems);
  ASSERT_NE(sheet, nullptr);
  PickColour(pid, sheet, L"Gradient BackGround Start", 200, 30, 40);
  PickColour(pid, sheet, L"Gradient BackGround End", 200, 30, 40);

  PostMessageW(main, kTrayCallback, 1, WM_RBUTTONDOWN);
  PostMessageW(main, kTrayCallback, 1, WM_RBUTTONUP);
  HWND menu = WaitMenu(pid);
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(WaitFor([&] { return CountPixels(menu, picked) > 20; }, 5000))
      << "the menu's items are not drawn in the picked colour";
  vr::testsupport::ShotWindow(menu, "tray_menu_picked");
  CloseMenu(menu);

  ClickAndConfirm(sheet, L"Save Custom", L"Custom Successfully Saved.");
  for (const auto& [text, number] : {std::pair{L"ColorBckgStart", L"ReadColorBckgStart"},
                                     std::pair{L"ColorBckgEnd", L"ReadColorBckgEnd"}}) {
    SCOPED_TRACE(std::string(text, text + wcslen(text)));
    EXPECT_EQ(ReadText(key + L"\\Custom", text), L"$00281EC8");  // $00BBGGRR
    EXPECT_EQ(Custom(number), static_cast<DWORD>(picked));
  }
}

namespace {

bool IsChecked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

}  // namespace

// A separator height that is not an even number from 8 to 60 is refused with a message when
// Save Custom is clicked, and nothing is saved; a good one is saved.
TEST_F(OptionsWindowEndToEnd, ATypedSeparatorHeightOutsideEvenEightToSixtyIsRefused) {
  HWND w = StartProgram();
  ASSERT_NE(w, nullptr);
  HWND sheet = Sheet(w, vr::options::OptionsTabId::CustomSeparator);
  ASSERT_NE(sheet, nullptr);
  HWND height = GetDlgItem(sheet, IDC_LOOK_SEPARATOR_HEIGHT_EDIT);
  ASSERT_NE(height, nullptr);
  DWORD before = 0;
  ASSERT_TRUE(ReadDword(key + L"\\Custom", L"ReadSpinEditSeparatorHeight", before));
  for (const wchar_t* typed : {L"61", L"6", L"9", L"twelve"}) {
    SendMessageW(height, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed));
    HWND refused = ClickForRefusal(sheet, L"Save Custom", L"The separator height must be an even number from 8 to 60.");
    ASSERT_NE(refused, nullptr) << "no message for " << std::string(typed, typed + wcslen(typed));
    ASSERT_NO_FATAL_FAILURE(AnswerBox(refused));
    EXPECT_EQ(Custom(L"ReadSpinEditSeparatorHeight"), before);
  }
  SendMessageW(height, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"24"));
  ClickAndConfirm(sheet, L"Save Custom", L"Custom Successfully Saved.");
  EXPECT_EQ(Custom(L"ReadSpinEditSeparatorHeight"), 24u);
}

// Reset Custom (on Custom Items) leaves what was changed and not saved on Custom Bar as it is,
// and Save Custom Bar then writes it.
TEST_F(OptionsWindowEndToEnd, ResetCustomLeavesTheBarPagesUnsavedChangesAlone) {
  HWND w = StartProgram();
  ASSERT_NE(w, nullptr);
  HWND bar = Sheet(w, vr::options::OptionsTabId::CustomBar);
  HWND items = Sheet(w, vr::options::OptionsTabId::CustomItems);
  ASSERT_TRUE(bar && items);
  HWND caption = GetDlgItem(bar, IDC_LOOK_LEFT_CAPTION_BAR_TEXT);
  HWND down = GetDlgItem(bar, IDC_LOOK_LEFT_BAR_DIRECTION + 1);
  HWND visible = GetDlgItem(bar, IDC_LOOK_LEFT_BAR_VISIBLE);
  ASSERT_TRUE(caption && down && visible);
  SendMessageW(caption, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Typed caption"));
  SendMessageW(down, BM_CLICK, 0, 0);
  const bool wasVisible = IsChecked(visible);
  SendMessageW(visible, BM_CLICK, 0, 0);

  ClickAndConfirm(items, L"Reset Custom", L"Reset Custom Successfully Saved.");
  EXPECT_EQ(ControlText(caption), L"Typed caption");
  EXPECT_TRUE(IsChecked(down));
  EXPECT_EQ(IsChecked(visible), !wasVisible);

  ClickAndConfirm(bar, L"Save Custom Bar", L"Save Custom Bar Successfully.");
  EXPECT_EQ(ReadText(key + L"\\Custom", L"LeftCaptionBarText"), L"Typed caption");
  EXPECT_EQ(Custom(L"LeftBarDirection"), 1u);
}

// Reset Custom writes the default menu style, hot keys and bar styles besides its own tabs'
// values, and Reset Custom Bar the separator fonts: every control showing one of them follows,
// so that Save Options, Save Custom Bar and Save Custom afterwards keep the defaults.
TEST_F(OptionsWindowEndToEnd, AResetShowsWhatItWroteSoThatTheNextSavesKeepTheDefaults) {
  struct Value {
    const wchar_t* name;
    DWORD before, reset;
  };
  const Value values[] = {{L"StyleMenuItems", 1, 2}, {L"HotKeysLeft", 2, 0}, {L"HotKeysRight", 1, 0},
                          {L"LeftStyleBar", 0, 2},   {L"RightStyleBar", 3, 2}};
  for (const auto& v : values) WriteDword(key + L"\\Custom", v.name, v.before);
  WriteText(key + L"\\Custom", L"LeftSeparatorFontName", L"Courier New");
  WriteDword(key + L"\\Custom", L"RightSeparatorFontSize", 14);
  HWND w = StartProgram();
  ASSERT_NE(w, nullptr);
  HWND options = Sheet(w, vr::options::OptionsTabId::Options);
  HWND items = Sheet(w, vr::options::OptionsTabId::CustomItems);
  HWND separator = Sheet(w, vr::options::OptionsTabId::CustomSeparator);
  HWND bar = Sheet(w, vr::options::OptionsTabId::CustomBar);
  ASSERT_TRUE(options && items && separator && bar);
  // The radio button showing each value: its page and its first button.
  const std::pair<HWND, int> shows[] = {{options, IDC_GEN_MENU_STYLE},
                                        {options, IDC_GEN_HOTKEYS_LEFT},
                                        {options, IDC_GEN_HOTKEYS_RIGHT},
                                        {bar, IDC_LOOK_LEFT_STYLE_BAR},
                                        {bar, IDC_LOOK_RIGHT_STYLE_BAR}};
  for (size_t i = 0; i < std::size(values); ++i)
    EXPECT_TRUE(IsChecked(GetDlgItem(shows[i].first, shows[i].second + static_cast<int>(values[i].before))))
        << "before the reset: " << i;

  ClickAndConfirm(items, L"Reset Custom", L"Reset Custom Successfully Saved.");
  for (size_t i = 0; i < std::size(values); ++i)
    EXPECT_TRUE(IsChecked(GetDlgItem(shows[i].first, shows[i].second + static_cast<int>(values[i].reset))))
        << "after the reset: " << i;
  ClickAndConfirm(options, L"Save Options", L"Save Options Successfully.");
  ClickAndConfirm(bar, L"Save Custom Bar", L"Save Custom Bar Successfully.");
  for (const auto& v : values) {
    DWORD now = 99;
    EXPECT_TRUE(ReadDword(key + L"\\Custom", v.name, now));
    EXPECT_EQ(now, v.reset) << std::string(v.name, v.name + wcslen(v.name));
  }

  ClickAndConfirm(bar, L"Reset Custom Bar", L"Reset Custom Bar Successfully.");
  ClickAndConfirm(separator, L"Save Custom", L"Custom Successfully Saved.");
  EXPECT_EQ(ReadText(key + L"\\Custom", L"LeftSeparatorFontName"), L"Tahoma");
  EXPECT_EQ(Custom(L"RightSeparatorFontSize"), 8u);
}

// A bar width or picture offset typed that its spin edit does not take is refused at Save Custom
// Bar with a message and the focus on the field; nothing is saved and no success is reported.
TEST_F(OptionsWindowEndToEnd, ATypedBarWidthOrPictureOffsetItDoesNotTakeIsRefused) {
  HWND w = StartProgram();
  ASSERT_NE(w, nullptr);
  HWND bar = Sheet(w, vr::options::OptionsTabId::CustomBar);
  ASSERT_NE(bar, nullptr);
  const struct {
    int edit;
    const wchar_t* value;  // the stored value's name
    const wchar_t* typed;
    const wchar_t* message;
  } cases[] = {
      {IDC_LOOK_LEFT_BAR_WIDTH_EDIT, L"ReadSpinEditLeftBarWidth", L"95", L"The bar width must be a whole number from 10 to 90."},
      {IDC_LOOK_RIGHT_BAR_WIDTH_EDIT, L"ReadSpinEditRightBarWidth", L"9", L"The bar width must be a whole number from 10 to 90."},
      {IDC_LOOK_LEFT_BAR_PICTURE_OFFSET_X_EDIT, L"ReadSpinEditLeftBarPictureOffsetX", L"4x", L"The picture offset must be a whole number"},
      {IDC_LOOK_RIGHT_BAR_PICTURE_OFFSET_Y_EDIT, L"ReadSpinEditRightBarPictureOffsetY", L"99999999999", L"The picture offset must be a whole number"},
  };
  const DWORD thread = GetWindowThreadProcessId(w, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed, c.typed + wcslen(c.typed)));
    HWND edit = GetDlgItem(bar, c.edit);
    ASSERT_NE(edit, nullptr);
    DWORD before = 0;
    ASSERT_TRUE(ReadDword(key + L"\\Custom", c.value, before));
    const std::wstring shown = ControlText(edit);
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.typed));
    HWND refused = ClickForRefusal(bar, L"Save Custom Bar", c.message);
    ASSERT_NE(refused, nullptr) << "no message";
    EXPECT_EQ(WaitDialog(pid, L"Save Custom Bar Successfully.", 0), nullptr);
    if (c.edit == IDC_LOOK_LEFT_BAR_WIDTH_EDIT) ShotRedrawn(w, "bar_width_refused");
    ASSERT_NO_FATAL_FAILURE(AnswerBox(refused));
    EXPECT_TRUE(FocusComesTo(thread, edit)) << "the focus is not on the field";
    EXPECT_EQ(Custom(c.value), before);
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  }
  // Good values are saved.
  SendMessageW(GetDlgItem(bar, IDC_LOOK_LEFT_BAR_WIDTH_EDIT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"90"));
  SendMessageW(GetDlgItem(bar, IDC_LOOK_LEFT_BAR_PICTURE_OFFSET_X_EDIT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"-7"));
  ClickAndConfirm(bar, L"Save Custom Bar", L"Save Custom Bar Successfully.");
  DWORD width = 0, offset = 0;
  EXPECT_TRUE(ReadDword(key + L"\\Custom", L"ReadSpinEditLeftBarWidth", width));
  EXPECT_EQ(width, 90u);
  EXPECT_TRUE(ReadDword(key + L"\\Custom", L"ReadSpinEditLeftBarPictureOffsetX", offset));
  EXPECT_EQ(static_cast<int32_t>(offset), -7);
}

// A number of days typed that "Check for updates every" does not take (outside 0 to 365, or not a
// whole number) is refused at Save Options with a message and the focus on the field, its text
// selected; nothing is saved (neither the days nor the other values of the tab) and no success
// is reported.
TEST_F(OptionsWindowEndToEnd, ATypedNumberOfDaysItDoesNotTakeIsRefused) {
  WriteDword(key + L"\\Custom", L"ReadSpinEditNbDays", 7);
  HWND w = StartProgram();
  ASSERT_NE(w, nullptr);
  HWND sheet = Sheet(w, vr::options::OptionsTabId::Options);
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(ShowTab(program.pi.hProcess, w, vr::options::OptionsTabId::Options));
  HWND edit = GetDlgItem(sheet, IDC_GEN_NB_DAYS_EDIT);
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(ControlText(edit), L"7");
  DWORD hotKeys = 0;
  ASSERT_TRUE(ReadDword(key + L"\\Custom", L"HotKeysLeft", hotKeys));
  // Another value of the tab changed too: it is not saved either.
  HWND other = GetDlgItem(sheet, IDC_GEN_HOTKEYS_LEFT + (hotKeys == 2 ? 1 : 2));
  ASSERT_NE(other, nullptr);
  SendMessageW(other, BM_CLICK, 0, 0);
  const DWORD thread = GetWindowThreadProcessId(w, nullptr);
  for (const wchar_t* typed : {L"366", L"-1", L"1x", L"", L"99999999999"}) {
    SCOPED_TRACE(std::string(typed, typed + wcslen(typed)));
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed));
    HWND refused =
        ClickForRefusal(sheet, L"Save Options", std::wstring(vr::options::kNbDaysRefused.begin(), vr::options::kNbDaysRefused.end()));
    ASSERT_NE(refused, nullptr) << "no message";
    EXPECT_EQ(WaitDialog(pid, L"Save Options Successfully.", 0), nullptr);
    if (std::wstring(typed) == L"366") ShotRedrawn(w, "nb_days_refused");
    ASSERT_NO_FATAL_FAILURE(AnswerBox(refused));
    EXPECT_TRUE(FocusComesTo(thread, edit)) << "the focus is not on the field";
    const DWORD selection = static_cast<DWORD>(SendMessageW(edit, EM_GETSEL, 0, 0));
    EXPECT_EQ(LOWORD(selection), 0u);
    EXPECT_EQ(HIWORD(selection), wcslen(typed)) << "the typed text is not selected";
    if (std::wstring(typed) == L"366") vr::testsupport::ShotWindow(w, "nb_days_refused_field");
    DWORD days = 0, nowHotKeys = 0;
    EXPECT_TRUE(ReadDword(key + L"\\Custom", L"ReadSpinEditNbDays", days));
    EXPECT_EQ(days, 7u);
    EXPECT_TRUE(ReadDword(key + L"\\Custom", L"HotKeysLeft", nowHotKeys));
    EXPECT_EQ(nowHotKeys, hotKeys);
  }
  // A number it takes is saved.
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"365"));
  ClickAndConfirm(sheet, L"Save Options", L"Save Options Successfully.");
  EXPECT_EQ(Custom(L"ReadSpinEditNbDays"), 365u);
}

// The window is closed while the refusal's message waits, and Options opened again: the closed
// window's page is not touched after the message, and the program goes on.
TEST_F(OptionsWindowEndToEnd, ClosingTheWindowWhileTheRefusalWaitsIsSafe) {
  const std::wstring days(vr::options::kNbDaysRefused.begin(), vr::options::kNbDaysRefused.end());
  const struct {
    vr::options::OptionsTabId tab;
    int edit;
    const wchar_t* typed;
    const wchar_t* button;
    std::wstring message;
  } cases[] = {
      {vr::options::OptionsTabId::Options, IDC_GEN_NB_DAYS_EDIT, L"400", L"Save Options", days},
      {vr::options::OptionsTabId::CustomBar, IDC_LOOK_LEFT_BAR_WIDTH_EDIT, L"95", L"Save Custom Bar",
       L"The bar width must be a whole number from 10 to 90."},
  };
  HWND w = StartProgram();
  ASSERT_NE(w, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.button, c.button + wcslen(c.button)));
    HWND sheet = Sheet(w, c.tab);
    ASSERT_NE(sheet, nullptr);
    SendMessageW(GetDlgItem(sheet, c.edit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.typed));
    HWND refused = ClickForRefusal(sheet, c.button, c.message);
    ASSERT_NE(refused, nullptr);
    PostMessageW(w, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(w); }, 10000));
    DoubleClickTray();
    HWND again = WaitOptions(10000);
    ASSERT_NE(again, nullptr);
    // The closed window stays until its message was answered, and the message with it.
    EXPECT_TRUE(IsWindow(w));
    ASSERT_TRUE(IsWindow(refused)) << "the message went without an answer";
    ASSERT_NO_FATAL_FAILURE(AnswerBox(refused));
    DWORD_PTR r = 0;
    EXPECT_TRUE(SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &r)) << "the program does not answer";
    DWORD code = 0;
    GetExitCodeProcess(program.pi.hProcess, &code);
    ASSERT_EQ(code, STILL_ACTIVE) << "the program ended";
    CloseOptions(again);
    DoubleClickTray();
    w = WaitOptions(10000);
    ASSERT_NE(w, nullptr);
    GetExitCodeProcess(program.pi.hProcess, &code);
    EXPECT_EQ(code, STILL_ACTIVE);
  }
}

// The alternative names' grid has a row per stored name and ten more.
TEST_F(OptionsWindowEndToEnd, TheAlternativeNamesGridHasTheStoredNamesAndTenMoreRows) {
  WriteText(key + L"\\SelfCert", L"CertSANGrid", L"a.example,b.example,\"c, example\"");
  HWND w = StartProgram();
  ASSERT_NE(w, nullptr);
  HWND grid = Descendant(Sheet(w, vr::options::OptionsTabId::SelfSigned), IDC_SAN_GRID);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0), 13);
}

// The bar menus' start-up runs at program start: the menus' automatic style follows the
// system's version. Under Windows 7 (6.1) the component measures its items in the Windows XP
// style (2 pixels wider, heights even); under Windows 10 in the standard style. Wine reports
// the version set for the program (AppDefaults).
TEST_F(OptionsWindowEndToEnd, AutomaticMenuStyleFollowsTheSystemVersion) {
  const std::wstring appDefaults = L"Software\\Wine\\AppDefaults\\" + std::wstring(base.begin(), base.end()) + L".exe";
  // The component measures the items itself (the expert style by the .ini file).
  WriteDword(key + L"\\Custom", L"StyleMenuItems", 0);
  SIZE sizes[2]{};
  const wchar_t* versions[2] = {L"win10", L"win7"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(testing::Message() << "version " << i);
    WriteText(appDefaults, L"Version", versions[i]);
    Process run;
    ASSERT_TRUE(Start(run, exe, ""));
    pid = run.pi.dwProcessId;
    ASSERT_TRUE(WaitStartEnded(pid));
    const std::string caption = "Vantorel[" + id + "]";
    ASSERT_TRUE(WaitFor([&] { return (main = FindWindowA(nullptr, caption.c_str())) != nullptr; }, 20000));
    PostMessageW(main, kTrayCallback, 1, WM_RBUTTONDOWN);
    PostMessageW(main, kTrayCallback, 1, WM_RBUTTONUP);
    HWND menu = WaitMenu(pid);
    ASSERT_NE(menu, nullptr);
    RECT r{};
    GetWindowRect(menu, &r);
    sizes[i] = SIZE{r.right - r.left, r.bottom - r.top};
    CloseMenu(menu);
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(run.pi.hProcess, 20000), WAIT_OBJECT_0);
    main = nullptr;
  }
  RegDeleteTreeW(HKEY_CURRENT_USER, appDefaults.c_str());
  EXPECT_EQ(sizes[1].cx, sizes[0].cx + 2) << "the Windows XP style's 2 pixels are missing";
}

// Hovering a control with a hint: the program's balloon window (class TMonHint, shaped by its
// region: the body and the tail on its top edge) shows the control's hint below the pointer;
// moving away puts it away. The external address on the first tab, and the Scheduler tab's
// task list (with its column header), whose hint shows in the balloon as every other hint
// does. (The folder tree stays hidden here: Wine's Task Scheduler cannot list a folder's
// tasks, so the tab's first fill fails before the tree is built; the tree's balloon is proven
// on the Scheduler sheet over the in-process Task Scheduler, scheduler_tab_win_test.cpp.)
TEST_F(OptionsWindowEndToEnd, HoveringAControlShowsItsHintInTheBalloon) {
  HWND w = StartProgram();
  ASSERT_NE(w, nullptr);
  struct Case {
    vr::options::OptionsTabId tab;
    std::function<HWND(HWND page)> control;
    const wchar_t* hint;
    const char* shot;
  };
  const Case cases[] = {
      {vr::options::OptionsTabId::Vantorel, ExternalAddress, L"Double-click to copy IP to clipboard", "options_hint"},
      {vr::options::OptionsTabId::Scheduler, [](HWND page) { return Descendant(page, IDC_SCH_LIST); },
       L"You can double-click on the item to manage the advanced options.", "scheduler_list_hint"},
      // The list's column header is part of the list.
      {vr::options::OptionsTabId::Scheduler,
       [](HWND page) { return reinterpret_cast<HWND>(SendMessageW(Descendant(page, IDC_SCH_LIST), LVM_GETHEADER, 0, 0)); },
       L"You can double-click on the item to manage the advanced options.", "scheduler_header_hint"},
  };
  const int dpi = ScreenDpi();
  auto px = [dpi](int v) { return MulDiv(v, dpi, 96); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    ASSERT_TRUE(ShowTab(program.pi.hProcess, w, c.tab));
    HWND control = c.control(Sheet(w, c.tab));
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(IsWindowVisible(control)) << "the control is not shown";
    RECT r{};
    GetWindowRect(control, &r);
    const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // From outside the window (where the pointer was may be over another control with a hint).
    SetCursorPos(0, 0);
    ASSERT_TRUE(WaitFor([&] { return TopWindows(pid, L"TMonHint").empty(); }, 10000));
    SetCursorPos(at.x - 3, at.y);
    SetCursorPos(at.x, at.y);
    HWND balloon = nullptr;
    std::wstring shownText;
    EXPECT_TRUE(WaitFor(
        [&] {
          auto shown = TopWindows(pid, L"TMonHint");
          balloon = shown.empty() ? nullptr : shown.front();
          shownText = balloon ? Text(balloon) : L"";
          return shownText == c.hint;
        },
        10000))
        << "no balloon with the control's hint while the mouse rests on it";
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(shownText, c.hint);
    EXPECT_EQ(GetWindowLongW(balloon, GWL_STYLE) & (WS_BORDER | WS_CAPTION | WS_THICKFRAME), 0);
    RECT b{};
    GetWindowRect(balloon, &b);
    EXPECT_GT(b.top, at.y) << "the balloon is not below the pointer";
    // Its shape: the tail's tip (23, 0) and the body are inside, the corners beside the tail
    // not. (The region is made by the balloon's first paint.)
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return GetWindowRgn(balloon, rgn) != ERROR; }, 5000)) << "the balloon has no region";
    EXPECT_TRUE(PtInRegion(rgn, px(23), px(3)));
    EXPECT_TRUE(PtInRegion(rgn, px(5), px(25)));
    EXPECT_FALSE(PtInRegion(rgn, px(5), px(5)));
    EXPECT_FALSE(PtInRegion(rgn, (b.right - b.left) - px(5), px(5)));
    DeleteObject(rgn);
    RECT shot{std::min(r.left, b.left) - 10, r.top - 10, std::max(r.right, b.right) + 10, std::max(r.bottom, b.bottom) + 10};
    vr::testsupport::SaveScreen(shot, vr::testsupport::ShotPath(std::string(c.shot) + "-" + std::to_string(dpi) + ".bmp"));
    vr::testsupport::Screenshot(std::string(c.shot) + "_screen-" + std::to_string(dpi));

    // The pointer leaves for the window's corner: the balloon goes.
    RECT wr{};
    GetWindowRect(w, &wr);
    SetCursorPos(wr.right - 5, wr.bottom - 5);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(balloon); }, 10000)) << "the balloon stayed";
  }
}

// A double-click on the external address (first tab) or on the SHA256 (Update tab) copies it;
// the success text ("Copy Ip in the Clipboard", "Copy SHA256 to the Clipboard ...") shows only
// when the copy happened. While another program holds the clipboard open the user is told
// that the clipboard cannot be opened, and it keeps what it held; once it is let go the text
// is there and the success text shows.
TEST_F(OptionsWindowEndToEnd, CopyingTheAddressOrTheSha256SaysDoneOnlyWhenItIsOnTheClipboard) {
  HWND w = StartProgram();
  ASSERT_NE(w, nullptr);
  const std::wstring ipDone(vr::options::kCopyIpDone.begin(), vr::options::kCopyIpDone.end());
  struct Copy {
    const char* what;
    vr::options::OptionsTabId tab;
    std::function<HWND(HWND)> control;  // of the tab's page
    const wchar_t* text;                // put in the control first; null: the control's own
    const wchar_t* failed;              // the failure message's first line
    std::wstring done;                  // the success text
    const char* shot;
  };
  const wchar_t* digest = L"  2CF24DBA5FB0A30E26E83B2AC5B9E29E1B161E5C1FA7425E73043362938B9824 ";
  const Copy copies[] = {
      {"external address", vr::options::OptionsTabId::Vantorel, ExternalAddress, nullptr,
       L"The IP could not be copied to the clipboard.", ipDone, "options_ip_copy_failed"},
      {"SHA256", vr::options::OptionsTabId::Update, [](HWND page) { return Descendant(page, IDC_UPD_CONTROL); },
       digest, L"The SHA256 could not be copied to the clipboard.",
       std::wstring(L"Copy SHA256 to the Clipboard ") + digest, "options_sha256_copy_failed"},
  };
  for (const Copy& c : copies) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(ShowTab(program.pi.hProcess, w, c.tab));
    HWND control = c.control(Sheet(w, c.tab));
    ASSERT_NE(control, nullptr);
    if (c.text) SetWindowTextW(control, c.text);
    const std::wstring shown = Text(control);
    ASSERT_FALSE(shown.empty());
    auto doubleClick = [&] {
      PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
      PostMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
      PostMessageW(control, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2, 2));
      PostMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    };

    ASSERT_TRUE(vr::testsupport::SetClipboardTo(L"held before"));
    {
      vr::testsupport::ClipboardHolder holder;
      ASSERT_TRUE(holder.Held());
      doubleClick();
      HWND box = WaitDialog(pid, L"could not be copied");
      ASSERT_NE(box, nullptr) << "no failure message; shown instead: "
                              << (WaitDialog(pid, c.done, 2000) ? "the success text" : "nothing");
      const std::wstring text = DialogText(box);
      EXPECT_NE(text.find(std::wstring(c.failed) +
                          L"\nThe clipboard cannot be opened; another program may be using it."),
                std::wstring::npos);
      EXPECT_EQ(text.find(c.done), std::wstring::npos);
      vr::testsupport::ShotWindow(box, c.shot);
      AnswerBox(box);
    }
    EXPECT_EQ(vr::testsupport::ClipboardText(), L"held before");

    doubleClick();
    HWND box = WaitDialog(pid, c.done);
    ASSERT_NE(box, nullptr) << "no message after the copy onto the free clipboard";
    EXPECT_EQ(vr::testsupport::ClipboardText(), shown);
    AnswerBox(box);
  }
}

// The probe itself: an echo on IPv4 and one on IPv6 from a worker; the caller's thread only
// waits for its result message here (bounded). Nothing leaves the machine: the loopback
// addresses answer (127.0.0.1 to the ICMP echo, ::1 to the ICMPv6 echo; under Wine, whose echo
// can stop the prefix's device host, both by refusing a connection to their port 80), an IPv4
// literal has no IPv6 address, ::1 no IPv4 address, and 0.0.0.1 is an address the system
// refuses to send to.
TEST(InternetProbe, OnlineAgainstLoopbackOfflineAgainstAnUnreachableHost) {
  using vr::options::AliveStatus;
  EXPECT_EQ(vr::options::win::PingIPv4(u"127.0.0.1", 2000), AliveStatus::Online);
  EXPECT_EQ(vr::options::win::PingIPv4(u"0.0.0.1", 1000), AliveStatus::Offline);
  EXPECT_EQ(vr::options::win::PingIPv6(u"::1", 2000), AliveStatus::Online);
  EXPECT_EQ(vr::options::win::PingIPv6(u"127.0.0.1", 1000), AliveStatus::Offline);

  struct Case {
    const char16_t* host;
    int v4, v6;
  } cases[] = {{u"127.0.0.1", 1, 0}, {u"::1", 0, 1}, {u"0.0.0.1", 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.host, c.host + std::char_traits<char16_t>::length(c.host)));
    vr::options::InternetOnlineIPv4 = 1 - c.v4;
    vr::options::InternetOnlineIPv6 = 1 - c.v6;
    vr::options::win::WinInternetProbe probe;
    bool done = false;
    probe.onResult = [&](AliveStatus, AliveStatus) { done = true; };
    probe.Start(c.host, 1000);
    for (DWORD t = 0; t < 10000 && !done; t += 20) {
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      if (!done) MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    ASSERT_TRUE(done);
    EXPECT_EQ(vr::options::InternetOnlineIPv4, c.v4);
    EXPECT_EQ(vr::options::InternetOnlineIPv6, c.v6);
  }
}

// A host on loopback that takes connections and never answers.
struct SilentHost {
  SOCKET listener = INVALID_SOCKET;
  SOCKET conn = INVALID_SOCKET;
  uint16_t port = 0;
  SilentHost() {
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return;
    listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 4) != 0) return;
    int len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  // The program has connected (bounded): its request waits now.
  bool Connected() {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listener, &readable);
    timeval tv{20, 0};
    if (select(0, &readable, nullptr, nullptr, &tv) != 1) return false;
    conn = accept(listener, nullptr, nullptr);
    return conn != INVALID_SOCKET;
  }
  // The host goes: the waiting request fails.
  void Go() {
    if (conn != INVALID_SOCKET) closesocket(conn);
    if (listener != INVALID_SOCKET) closesocket(listener);
    conn = listener = INVALID_SOCKET;
  }
  ~SilentHost() {
    Go();
    WSACleanup();
  }
};

// "Verify Updates" waits for a host that accepts the connection and never answers; the window
// is closed and Options opened again meanwhile. When the host goes, the waiting check ends
// without a box and without taking the program down, and further windows open as before.
// The check has its own port setting: the start-up check's (UpdatePort, set to a closed port
// by the fixture) is not the one it asks.
TEST_F(OptionsWindowEndToEnd, ClosingTheWindowWhileAnUpdateCheckWaitsIsSafe) {
  SilentHost host;
  ASSERT_NE(host.port, 0);
  WriteDword(key + L"\\Update", L"UpdateHttpsPort", host.port);

  HWND w = StartProgram();
  ASSERT_NE(w, nullptr);
  HWND sheet = Sheet(w, vr::options::OptionsTabId::Update);
  ASSERT_NE(sheet, nullptr);
  PostMessageW(Child(sheet, L"Button", L"Verify Updates"), BM_CLICK, 0, 0);
  // The check has connected and waits: the connection is pending on the silent host.
  ASSERT_TRUE(host.Connected()) << "the check did not connect";

  CloseOptions(w);
  DoubleClickTray();
  HWND again = WaitOptions(10000);
  ASSERT_NE(again, nullptr);
  ASSERT_NE(again, w);

  // The host goes: the waiting check ends (aborted by the close: no box).
  host.Go();
  EXPECT_EQ(WaitDialog(pid, L"Unable to download data from the web!", 3000), nullptr);
  DWORD_PTR r = 0;
  EXPECT_TRUE(SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &r)) << "the program does not answer";
  DWORD code = 0;
  GetExitCodeProcess(program.pi.hProcess, &code);
  ASSERT_EQ(code, STILL_ACTIVE) << "the program ended";
  CloseOptions(again);
  DoubleClickTray();
  HWND third = WaitOptions(10000);
  ASSERT_NE(third, nullptr) << "no window after the check ended";
  GetExitCodeProcess(program.pi.hProcess, &code);
  EXPECT_EQ(code, STILL_ACTIVE);
  CloseOptions(third);
}

// The other waits of the window: the autostart download and the seven downloads of "Verify
// OpenSSL" wait for a host that takes the connection and never answers. The window is closed
// and Options opened again meanwhile (the closed window's objects are still on the stack of
// the wait); when the host goes, the wait ends, nothing more is done or shown, the program
// goes on and further windows open. While "Verify OpenSSL" runs, its button is disabled, a
// click starts no second run, and the status memo names the file it fetches.
TEST_F(OptionsWindowEndToEnd, ClosingTheWindowWhileADownloadWaitsIsSafe) {
  char data[MAX_PATH] = {};
  GetEnvironmentVariableA("ProgramData", data, MAX_PATH);
  const std::string crypto = std::string(data) + "\\ICS-OpenSSL\\lib-openssl\\libcrypto-3-x64.dll";
  struct Case {
    const char* what;
    vr::options::OptionsTabId tab;
    // Starts the download from the tab's page; false when it could not.
    std::function<bool(DWORD pid, HWND)> start;
    // Looked at while the download waits.
    std::function<void(DWORD pid, HWND)> meanwhile;
    const wchar_t* box;  // a box the ended wait must not show
  };
  const Case cases[] = {
      {"autostart", vr::options::OptionsTabId::Options,
       [](DWORD, HWND page) {
         HWND box = Child(page, L"Button", L"Auto Start Application On / Off");
         if (!box) return false;
         PostMessageW(box, BM_CLICK, 0, 0);
         return true;
       },
       [](DWORD, HWND) {}, L"AutoStartHarbex"},
      {"Verify OpenSSL", vr::options::OptionsTabId::LetsEncrypt,
       [](DWORD pid, HWND page) {
         HWND verify = Descendant(page, IDC_VERIFY_OPENSSL);
         if (!verify) return false;
         PostMessageW(verify, BM_CLICK, 0, 0);
         HWND offer = WaitDialog(pid, L"Voulez vous installer la librairie openssl?");
         if (!offer) return false;
         PostMessageW(offer, TDM_CLICK_BUTTON, IDOK, 0);
         return true;
       },
       [](DWORD pid, HWND page) {
         HWND verify = Descendant(page, IDC_VERIFY_OPENSSL);
         EXPECT_FALSE(IsWindowEnabled(verify)) << "the button stays usable while its downloads run";
         PostMessageW(verify, BM_CLICK, 0, 0);
         EXPECT_EQ(WaitDialog(pid, L"Voulez vous installer", 2000), nullptr) << "a second run started";
         EXPECT_NE(ControlText(Descendant(page, IDC_STATUS_LOG)).find(L"Downloading libeay32.dll (1/7)"),
                   std::wstring::npos);
         vr::testsupport::ShotWindow(GetAncestor(page, GA_ROOT), "verify_openssl_running");
       },
       L"OpenSSL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SilentHost host;
    ASSERT_NE(host.port, 0);
    WriteText(key + L"\\Update", L"DownloadHost", L"127.0.0.1");
    WriteDword(key + L"\\Update", L"DownloadPort", host.port);
    ASSERT_EQ(GetFileAttributesA(crypto.c_str()), INVALID_FILE_ATTRIBUTES) << "the OpenSSL folder must start empty";
    // No logon task: the reopened window would otherwise register it again, rightly.
    DeleteFileA("C:\\windows\\system32\\Tasks\\AutoStartHarbexSQ");
    // The autostart program in place stays as it is.
    const std::string autostart = dir + "\\AutoStartHarbex.exe";
    std::ofstream(autostart, std::ios::binary) << "the program in place";

    HWND w = StartProgram();
    ASSERT_NE(w, nullptr);
    HWND page = Sheet(w, c.tab);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(c.start(pid, page));
    ASSERT_TRUE(host.Connected()) << "the download did not connect";
    c.meanwhile(pid, page);

    CloseOptions(w);
    DoubleClickTray();
    HWND again = WaitOptions(10000);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again, w);

    // The host goes: the wait ends, and the closed window's code stops there.
    host.Go();
    HWND shown = WaitDialog(pid, c.box, 3000);
    EXPECT_EQ(shown, nullptr) << "a box from the closed window: " << (shown ? DialogText(shown) : L"");
    DWORD_PTR r = 0;
    EXPECT_TRUE(SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &r)) << "the program does not answer";
    DWORD code = 0;
    GetExitCodeProcess(program.pi.hProcess, &code);
    ASSERT_EQ(code, STILL_ACTIVE) << "the program ended";
    CloseOptions(again);
    DoubleClickTray();
    HWND third = WaitOptions(10000);
    ASSERT_NE(third, nullptr) << "no window after the wait ended";
    GetExitCodeProcess(program.pi.hProcess, &code);
    EXPECT_EQ(code, STILL_ACTIVE);
    CloseOptions(third);
    EXPECT_EQ(GetFileAttributesA(crypto.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(ReadFile(autostart), "the program in place");
    EXPECT_EQ(GetFileAttributesA((autostart + ".download").c_str()), INVALID_FILE_ATTRIBUTES);

    // The next case starts the program anew.
    PostMessageW(main, WM_CLOSE, 0, 0);
    WaitForSingleObject(program.pi.hProcess, 10000);
    CloseHandle(program.pi.hProcess);
    CloseHandle(program.pi.hThread);
    program.pi = {};
    main = nullptr;
  }
}

// An order runs when the window is closed: "Register" waits for the authority, which it asks
// through a proxy on loopback (the program's environment names it) that takes the request and
// never answers, so nothing leaves the machine. When the proxy goes, the request fails; the
// closed window shows nothing of it, and the program goes on.
TEST_F(OptionsWindowEndToEnd, AClosedWindowShowsNothingOfItsRunningOrder) {
  // The two keys in the program's current directory, so that no dialog asks for them.
  ASSERT_TRUE(vr::ossl::LoadOpenSSL());
  const std::string cwd = dir + "\\current";
  CreateDirectoryA(cwd.c_str(), nullptr);
  // (The certificate request takes a 4096-bit domain key.)
  for (auto [name, bits] : {std::pair{"account.key", 2048}, std::pair{"domain.key", 4096}})
    std::ofstream(cwd + "\\" + name, std::ios::binary) << vr::acme::GeneraRSAKey(u"", bits);
  SilentHost proxy;
  ASSERT_NE(proxy.port, 0);
  const std::string address = "http://127.0.0.1:" + std::to_string(proxy.port);
  SetEnvironmentVariableA("http_proxy", address.c_str());
  SetEnvironmentVariableA("https_proxy", address.c_str());
  HWND w = StartProgram(cwd);
  SetEnvironmentVariableA("http_proxy", nullptr);
  SetEnvironmentVariableA("https_proxy", nullptr);
  ASSERT_NE(w, nullptr);
  HWND sheet = Sheet(w, vr::options::OptionsTabId::LetsEncrypt);
  ASSERT_NE(sheet, nullptr);
  SendMessageW(Descendant(sheet, IDC_DOMAIN), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"vantorel.test"));
  // DNS challenges instead of the answer server (port 80 is not ours to take here).
  PostMessageW(Descendant(sheet, IDC_HTTP), BM_CLICK, 0, 0);
  PostMessageW(Descendant(sheet, IDC_DNS), BM_CLICK, 0, 0);
  PostMessageW(Descendant(sheet, IDC_INIT_ACCOUNT), BM_CLICK, 0, 0);
  PostMessageW(Descendant(sheet, IDC_REGISTER), BM_CLICK, 0, 0);
  const bool asked = proxy.Connected();
  std::wstring before;
  for (HWND d : TopWindows(pid, L"#32770")) before += DialogText(d);
  if (!asked) vr::testsupport::Screenshot("order_not_asked");
  ASSERT_TRUE(asked) << "the order did not ask the proxy; boxes: " << before;
  EXPECT_TRUE(before.empty()) << "a box before the close: " << before;

  CloseOptions(w);
  proxy.Go();  // the request fails now
  std::wstring shown;
  EXPECT_FALSE(WaitFor(
      [&] {
        for (HWND d : TopWindows(pid, L"#32770")) shown += DialogText(d);
        return !shown.empty();
      },
      3000))
      << "a box from the closed window: " << shown;
  DWORD_PTR r = 0;
  EXPECT_TRUE(SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &r)) << "the program does not answer";
  DWORD code = 0;
  GetExitCodeProcess(program.pi.hProcess, &code);
  ASSERT_EQ(code, STILL_ACTIVE) << "the program ended";
  DoubleClickTray();
  HWND again = WaitOptions(10000);
  ASSERT_NE(again, nullptr);
  CloseOptions(again);
}

// With a download host on loopback (tests/win/options/openssl_autostart.py serves it over HTTPS
// as "localhost" on the port in VR_TEST_DOWNLOAD_PORT and says what it serves in
// VR_TEST_DOWNLOAD_CASE); skipped without it. The program runs from a folder without OpenSSL.
class DownloadHostEndToEnd : public OptionsWindowEndToEnd {
 protected:
  void SetUp() override {
    const char* p = std::getenv("VR_TEST_DOWNLOAD_PORT");
    const char* c = std::getenv("VR_TEST_DOWNLOAD_CASE");
    if (!p || !c) GTEST_SKIP() << "run by openssl_autostart.py with its download host";
    serving = c;
    OptionsWindowEndToEnd::SetUp();
    // The program's folder without the libraries the base fixture copied beside it.
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((dir + "\\*.dll").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
      do DeleteFileA((dir + "\\" + found.cFileName).c_str());
      while (FindNextFileA(h, &found));
      FindClose(h);
    }
    WriteText(key + L"\\Update", L"DownloadHost", L"localhost");
    WriteDword(key + L"\\Update", L"DownloadPort", static_cast<DWORD>(std::atoi(p)));
    char data[MAX_PATH] = {};
    GetEnvironmentVariableA("ProgramData", data, MAX_PATH);
    openSSLFolder = std::string(data) + "\\ICS-OpenSSL\\lib-openssl\\";
  }
  static bool Exists(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
  }
  static void Click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }
  // Presses a button of a task dialog by its id.
  static void PressTaskButton(HWND dlg, int id) { PostMessageW(dlg, TDM_CLICK_BUTTON, id, 0); }
  // "Verify OpenSSL" without the library: the offer to install it, answered with OK.
  void VerifyAndInstall(HWND sheet, const char* shot = nullptr) {
    Click(Descendant(sheet, IDC_VERIFY_OPENSSL));
    HWND offer = WaitDialog(pid, L"Voulez vous installer la librairie openssl?");
    ASSERT_NE(offer, nullptr);
    EXPECT_NE(DialogText(offer).find(L"libeay32.dll: File Not Found"), std::wstring::npos);
    if (shot) vr::testsupport::ShotWindow(offer, shot);
    PressTaskButton(offer, IDOK);
  }
  // "Initialize Account" with OpenSSL loaded: the key files are offered (and declined), each
  // named as a file of the current directory.
  void ExpectKeyFilesOffered(HWND sheet) {
    Click(Descendant(sheet, IDC_INIT_ACCOUNT));
    for (const wchar_t* k : {L"account.key", L"domain.key"}) {
      HWND ask = WaitDialog(pid, std::wstring(L"Do you want to create the private key"));
      ASSERT_NE(ask, nullptr) << "OpenSSL was not loaded after the install";
      EXPECT_NE(DialogText(ask).find(L"Do you want to create the private key '" + std::wstring(k) + L"' ?"), std::wstring::npos)
          << std::string(DialogText(ask).begin(), DialogText(ask).end());
      PostMessageW(ask, WM_COMMAND, IDNO, 0);
      ASSERT_TRUE(WaitFor([&] { return !IsWindow(ask); }, 10000));
    }
  }
  // "Initialize Account" without OpenSSL: the refusal, closed.
  void ExpectNoOpenSSL(HWND sheet) {
    Click(Descendant(sheet, IDC_INIT_ACCOUNT));
    HWND still = WaitDialog(pid, L"Can not initialize OpenSSL !");
    ASSERT_NE(still, nullptr);
    CloseBox(still);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(still); }, 10000));
  }

  std::string serving, openSSLFolder;
};

TEST_F(DownloadHostEndToEnd, WithoutOpenSSLTheToolsSaySoAndVerifyOpenSSLInstallsCheckedFiles) {
  ASSERT_FALSE(Exists(openSSLFolder + "libcrypto-3-x64.dll")) << "the OpenSSL folder must start empty";
  HWND w = StartProgram();
  ASSERT_NE(w, nullptr) << "the program without OpenSSL opened no options window";
  vr::testsupport::ShotWindow(w, "options_without_openssl");
  HWND sheet = Sheet(w, vr::options::OptionsTabId::LetsEncrypt);
  ASSERT_NE(sheet, nullptr);

  ASSERT_NE(Descendant(sheet, IDC_INIT_ACCOUNT), nullptr);
  ASSERT_NE(Descendant(sheet, IDC_VERIFY_OPENSSL), nullptr);
  Click(Descendant(sheet, IDC_INIT_ACCOUNT));
  HWND failed = WaitDialog(pid, L"Can not initialize OpenSSL !");
  DWORD code = 0;
  GetExitCodeProcess(program.pi.hProcess, &code);
  ASSERT_EQ(code, STILL_ACTIVE) << "the program ended";
  ASSERT_NE(failed, nullptr) << "Initialize Account without OpenSSL";
  CloseBox(failed);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(failed); }, 10000));  // before the next box is looked for
  // An order (without the answer server) fails its settings check.
  Click(Descendant(sheet, IDC_HTTP));
  Click(Descendant(sheet, IDC_REGISTER));
  HWND order = WaitDialog(pid, L"Can not initialize OpenSSL");
  ASSERT_NE(order, nullptr) << "Register without OpenSSL";
  EXPECT_EQ(DialogText(order).find(L"OpenSSL !"), std::wstring::npos);
  vr::testsupport::ShotWindow(order, "register_without_openssl");
  CloseBox(order);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(order); }, 10000));

  ASSERT_NO_FATAL_FAILURE(VerifyAndInstall(sheet, "verify_openssl_offer"));

  if (serving == "good") {
    HWND done = WaitDialog(pid, L"The OpenSSl library was successfully installed.", 90000);
    ASSERT_NE(done, nullptr) << "no success message";
    CloseBox(done);
    for (const char* f : {"libcrypto-3-x64.dll", "libssl-3-x64.dll", "legacy.dll", "openssl.exe", "HashInfo.txt",
                          "License.txt", "ReadMe.txt"})
      EXPECT_TRUE(Exists(openSSLFolder + f)) << f;
    // Now the certificate tools work.
    ASSERT_NO_FATAL_FAILURE(ExpectKeyFilesOffered(sheet));
    // With the library there, Verify OpenSSL only reports.
    Click(Descendant(sheet, IDC_VERIFY_OPENSSL));
    HWND status = WaitDialog(pid, L"libeay32.dll: File OK");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(DialogText(status).find(L"Voulez vous"), std::wstring::npos);
    CloseBox(status);
  } else {
    // The host's crypto library does not match its digest: refused, deleted and named.
    HWND refused = WaitDialog(pid, L"failed their check", 90000);
    ASSERT_NE(refused, nullptr) << "a tampered file was not refused";
    EXPECT_NE(DialogText(refused).find(L"libcrypto-3-x64.dll"), std::wstring::npos);
    vr::testsupport::ShotWindow(refused, "verify_openssl_refused");
    CloseBox(refused);
    EXPECT_FALSE(Exists(openSSLFolder + "libcrypto-3-x64.dll"));
    EXPECT_EQ(WaitDialog(pid, L"successfully installed", 1000), nullptr);
    ExpectNoOpenSSL(sheet);
  }
}

// The OpenSSL folder is there already, made before by another program with rights for everyone
// to add files to it (as the common application data folder gives them; under Wine the rights
// of others are what can be set, not another owner). The files download and match their
// digests, but the loader refuses unsigned libraries there: "Verify OpenSSL" says so and names
// the folder instead of the success text, and keeps no library under its name. Once only this
// user, the administrators and the system can change the folder, the same install succeeds and
// the certificate tools work.
TEST_F(DownloadHostEndToEnd, VerifyOpenSSLNamesAFolderOthersCanChangeInsteadOfSuccess) {
  ASSERT_EQ(serving, "good");
  const std::wstring folder = vr::win::W(std::u16string(openSSLFolder.begin(), openSSLFolder.end() - 1));
  const std::wstring ics = folder.substr(0, folder.find_last_of(L'\\'));
  ASSERT_TRUE(CreateDirectoryW(ics.c_str(), nullptr) && CreateDirectoryW(folder.c_str(), nullptr))
      << "the OpenSSL folder must start missing";
  using vr::testsupport::TRight;
  ASSERT_TRUE(vr::testsupport::SetRights(
      folder, vr::testsupport::Plus(vr::testsupport::Readable(), {TRight::Everyone, FILE_GENERIC_WRITE})));
  HWND w = StartProgram();
  ASSERT_NE(w, nullptr);
  HWND sheet = Sheet(w, vr::options::OptionsTabId::LetsEncrypt);
  ASSERT_NE(sheet, nullptr);

  ASSERT_NO_FATAL_FAILURE(VerifyAndInstall(sheet));
  HWND told = WaitDialog(pid, L"The OpenSSL library was not installed", 90000);
  ASSERT_NE(told, nullptr) << "no word of the folder; shown instead: "
                           << (WaitDialog(pid, L"successfully installed", 1000) ? "the success text" : "nothing");
  const std::wstring text = DialogText(told);
  EXPECT_NE(text.find(L"other users can change the folder " + folder + L"\\ (Everyone (S-1-1-0) may change it)"),
            std::wstring::npos)
      << std::string(text.begin(), text.end());
  vr::testsupport::ShotWindow(told, "verify_openssl_open_folder");
  CloseBox(told);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(told); }, 10000));
  EXPECT_EQ(WaitDialog(pid, L"successfully installed", 1000), nullptr);
  for (const char* f : {"libcrypto-3-x64.dll", "libssl-3-x64.dll", "legacy.dll", "openssl.exe"})
    EXPECT_FALSE(Exists(openSSLFolder + f)) << f << " kept where the loader refuses it";
  ASSERT_NO_FATAL_FAILURE(ExpectNoOpenSSL(sheet));

  ASSERT_TRUE(vr::testsupport::SetRights(folder, vr::testsupport::Readable()));
  ASSERT_NO_FATAL_FAILURE(VerifyAndInstall(sheet));
  HWND done = WaitDialog(pid, L"The OpenSSl library was successfully installed.", 90000);
  ASSERT_NE(done, nullptr) << "no success message in a folder only this user can change";
  CloseBox(done);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(done); }, 10000));
  ASSERT_NO_FATAL_FAILURE(ExpectKeyFilesOffered(sheet));
}

TEST_F(DownloadHostEndToEnd, AutostartRegistersItsLogonTaskAndRemovesItAgain) {
  const std::string task = "C:\\windows\\system32\\Tasks\\AutoStartHarbexSQ";
  DeleteFileA(task.c_str());
  HWND w = StartProgram();
  ASSERT_NE(w, nullptr);
  HWND sheet = Sheet(w, vr::options::OptionsTabId::Options);
  ASSERT_NE(sheet, nullptr);
  HWND box = Child(sheet, L"Button", L"Auto Start Application On / Off");
  ASSERT_NE(box, nullptr);
  const std::string program = dir + "\\AutoStartHarbex.exe";

  Click(box);
  if (serving == "good") {
    HWND added = WaitDialog(pid, L"The AutoStartHarbex file has been added.", 60000);
    ASSERT_NE(added, nullptr) << "autostart was not registered";
    CloseBox(added);
    EXPECT_TRUE(Exists(task)) << "no task file";
    EXPECT_TRUE(Exists(program));
    EXPECT_EQ(ReadText(key + L"\\Custom", L"StarOnOff"), L"AutoTestHarbex");
    EXPECT_EQ(ReadText(key + L"\\Custom", L"SchedulerStartOnOff"), L"True");

    Click(box);
    HWND deleted = WaitDialog(pid, L"The AutoStartHarbex file has been deleted.", 60000);
    ASSERT_NE(deleted, nullptr);
    CloseBox(deleted);
    EXPECT_TRUE(WaitFor([&] { return !Exists(task); }, 20000)) << "the task file stayed";
    EXPECT_FALSE(Exists(program));
    EXPECT_EQ(ReadText(key + L"\\Custom", L"StarOnOff"), L"");
    EXPECT_EQ(ReadText(key + L"\\Custom", L"SchedulerStartOnOff"), L"False");
  } else {
    HWND failed = WaitDialog(pid, L"failed its integrity check", 60000);
    ASSERT_NE(failed, nullptr) << "a program with a wrong digest was not refused";
    CloseBox(failed);
    EXPECT_FALSE(Exists(task));
    EXPECT_FALSE(Exists(program));
    EXPECT_NE(ReadText(key + L"\\Custom", L"StarOnOff"), L"AutoTestHarbex");
    EXPECT_EQ(ReadText(key + L"\\Custom", L"SchedulerStartOnOff"), L"False");
  }
}

// The older 32-bit edition's logon task is there: ticking the box asks whether to replace it.
// "Keep" leaves everything as it was and the box unticked; "Create" deletes the old task and its
// autostart program in the stack's install folder (from the uninstall key), then registers the
// program's own task. Each answer in the real window, with the old task registered through
// schtasks.
TEST_F(DownloadHostEndToEnd, AnOlderEditionsTaskIsReplacedOnlyWhenTheUserSaysSo) {
  ASSERT_EQ(serving, "good");
  const std::string tasks = "C:\\windows\\system32\\Tasks\\";
  const std::string stack = dir + "\\stack\\";
  CreateDirectoryA(stack.c_str(), nullptr);
  const std::wstring uninstall = vr::win::W(vr::options::kStackUninstallKey);
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, uninstall.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY, nullptr,
                            &k, nullptr),
            ERROR_SUCCESS);
  const std::wstring location(stack.begin(), stack.end());
  RegSetValueExW(k, L"InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(location.c_str()),
                 static_cast<DWORD>((location.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(k);
  vr::options::win::WinLogonTaskTool tool(30000);
  // Whatever happens, the key and both tasks go again (another test needs the key absent).
  struct Cleanup {
    const std::wstring& key;
    vr::options::win::WinLogonTaskTool& tool;
    ~Cleanup() {
      RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), KEY_WOW64_64KEY, 0);
      tool.DeleteLogonTask(u"AutoStartHarbexTD");
      tool.DeleteLogonTask(u"AutoStartHarbexSQ");
    }
  } cleanup{uninstall, tool};
  const struct {
    const char* answer;
    int button;
    bool replaced;
  } cases[] = {{"Keep", IDNO, false}, {"Create", IDYES, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    DeleteFileA((tasks + "AutoStartHarbexSQ").c_str());
    ASSERT_TRUE(tool.CreateLogonTaskFromXml(u"AutoStartHarbexTD", vr::win::U(location) + u"AutoStartHarbex.exe"));
    ASSERT_TRUE(Exists(tasks + "AutoStartHarbexTD"));
    std::ofstream(stack + "AutoStartHarbex.exe", std::ios::binary) << "the older edition's autostart program";
    WriteText(key + L"\\Custom", L"SchedulerStartOnOff", L"False");
    WriteText(key + L"\\Custom", L"StarOnOff", L"");

    HWND w = StartProgram();
    ASSERT_NE(w, nullptr);
    HWND sheet = Sheet(w, vr::options::OptionsTabId::Options);
    ASSERT_NE(sheet, nullptr);
    HWND box = Child(sheet, L"Button", L"Auto Start Application On / Off");
    HWND quiet = Child(sheet, L"Button", L"Quiet Mode On / Off");
    ASSERT_NE(box, nullptr);
    Click(box);
    HWND question = WaitDialog(pid, L"A Scheduled Task for Version 32 Bits already exists.");
    ASSERT_NE(question, nullptr) << "no question";
    const std::wstring text = DialogText(question);
    for (const wchar_t* part : {L"Scheduler", L"Information", L"There cannot be two Scheduled Tasks at the same time.",
                                L"Do you want to Delete the 32-bit Scheduled Task and",
                                L"Create a new 64-bit Scheduled Task?"})
      EXPECT_NE(text.find(part), std::wstring::npos) << std::string(part, part + wcslen(part));
    EXPECT_NE(Child(question, L"Button", L"Create"), nullptr);
    EXPECT_NE(Child(question, L"Button", L"Keep"), nullptr);
    EXPECT_EQ(Child(question, L"Button", L"OK"), nullptr);
    if (c.button == IDNO) vr::testsupport::ShotWindow(question, "autostart_old_task_question");
    PressTaskButton(question, c.button);

    if (c.replaced) {
      HWND added = WaitDialog(pid, L"The AutoStartHarbex file has been added.", 60000);
      ASSERT_NE(added, nullptr) << "the program's task was not registered";
      CloseBox(added);
      EXPECT_TRUE(Exists(tasks + "AutoStartHarbexSQ"));
      EXPECT_TRUE(WaitFor([&] { return !Exists(tasks + "AutoStartHarbexTD"); }, 20000)) << "the old task stayed";
      EXPECT_FALSE(Exists(stack + "AutoStartHarbex.exe")) << "the old edition's program stayed";
      EXPECT_EQ(ReadText(key + L"\\Custom", L"SchedulerStartOnOff"), L"True");
      EXPECT_EQ(ReadText(key + L"\\Custom", L"StarOnOff"), L"AutoTestHarbex");
      EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    } else {
      HWND kept = WaitDialog(pid, L"You have decided not to update your settings.");
      ASSERT_NE(kept, nullptr);
      EXPECT_NE(DialogText(kept).find(L"Your settings will be reset."), std::wstring::npos);
      CloseBox(kept);
      EXPECT_TRUE(Exists(tasks + "AutoStartHarbexTD"));
      EXPECT_TRUE(Exists(stack + "AutoStartHarbex.exe"));
      EXPECT_FALSE(Exists(tasks + "AutoStartHarbexSQ"));
      EXPECT_FALSE(Exists(dir + "\\AutoStartHarbex.exe"));
      EXPECT_EQ(ReadText(key + L"\\Custom", L"SchedulerStartOnOff"), L"False");
      EXPECT_EQ(ReadText(key + L"\\Custom", L"StarOnOff"), L"");
      EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
      EXPECT_EQ(SendMessageW(quiet, BM_GETCHECK, 0, 0), BST_UNCHECKED);
      EXPECT_FALSE(IsWindowEnabled(quiet));
    }

    PostMessageW(main, WM_CLOSE, 0, 0);
    WaitForSingleObject(program.pi.hProcess, 10000);
    CloseHandle(program.pi.hProcess);
    CloseHandle(program.pi.hThread);
    program.pi = {};
    main = nullptr;
    tool.DeleteLogonTask(u"AutoStartHarbexTD");
    tool.DeleteLogonTask(u"AutoStartHarbexSQ");
  }
}

// The window is closed while the autostart program downloads, and the host answers only then,
// with a program that would fail its check: nothing of it takes the place of the program in
// place (which a logon task may run), no download is left, nothing is registered or shown.
TEST_F(DownloadHostEndToEnd, AnAnswerAfterTheWindowClosedReplacesNothing) {
  ASSERT_EQ(serving, "held");
  const char* signals = std::getenv("VR_TEST_DOWNLOAD_SIGNALS");
  ASSERT_NE(signals, nullptr);
  const std::string asked = std::string(signals) + "\\asked", release = std::string(signals) + "\\release",
                    answered = std::string(signals) + "\\answered";
  const std::string task = "C:\\windows\\system32\\Tasks\\AutoStartHarbexSQ";
  DeleteFileA(task.c_str());
  const std::string autostart = dir + "\\AutoStartHarbex.exe";
  const std::string inPlace = "the program in place";
  std::ofstream(autostart, std::ios::binary) << inPlace;

  HWND w = StartProgram();
  ASSERT_NE(w, nullptr);
  HWND sheet = Sheet(w, vr::options::OptionsTabId::Options);
  ASSERT_NE(sheet, nullptr);
  Click(Child(sheet, L"Button", L"Auto Start Application On / Off"));
  ASSERT_TRUE(WaitFor([&] { return Exists(asked); }, 30000)) << "the download did not ask the host";
  CloseOptions(w);
  DoubleClickTray();
  HWND current = WaitOptions(10000);
  ASSERT_NE(current, nullptr);

  std::ofstream(release, std::ios::binary) << "go";
  ASSERT_TRUE(WaitFor([&] { return Exists(answered); }, 30000)) << "the host did not answer";
  // The closed window is freed at an Options command once its wait has ended: then its code
  // after the download has run. Each round closes the open window and opens another (bounded
  // by the clock: a round itself waits).
  const ULONGLONG deadline = GetTickCount64() + 60000;
  while (IsWindow(w) && GetTickCount64() < deadline) {
    CloseOptions(current);
    DoubleClickTray();
    current = WaitOptions(10000);
  }
  EXPECT_FALSE(IsWindow(w)) << "the closed window's wait did not end";
  EXPECT_EQ(ReadFile(autostart), inPlace) << "replaced by a download that was not checked";
  EXPECT_FALSE(Exists(autostart + ".download"));
  EXPECT_FALSE(Exists(task));
  EXPECT_EQ(ReadText(key + L"\\Custom", L"StarOnOff"), L"");
  HWND shown = WaitDialog(pid, L"AutoStartHarbex", 0);
  EXPECT_EQ(shown, nullptr) << "a box from the closed window: " << (shown ? DialogText(shown) : L"");
  if (current) CloseOptions(current);
}
