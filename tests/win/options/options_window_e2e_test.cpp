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
#include <sstream>
#include <string>
#include <vector>

#include "certs/win/cert_dialogs_ids.h"
#include "options/win/general_options_page_ids.h"
#include "options/win/look_pages_ids.h"
#include "options/win/internet_probe_win.hpp"
#include "options/options_form.hpp"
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

// cwd: the program's current directory; empty for this one's.
bool Start(Process& p, const std::string& exe, const std::string& args, const std::string& cwd = {}) {
  std::string cmd = "\"" + exe + "\" " + args;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  return CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, cwd.empty() ? nullptr : cwd.c_str(), &si,
                        &p.pi) != FALSE;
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
    // Every host the program asks is on loopback: the probe answers there, and the update and
    // external-address requests are refused at once by a closed port.
    WriteText(key + L"\\Update", L"InternetAliveHost", L"127.0.0.1");
    WriteText(key + L"\\Update", L"UpdateHost", L"127.0.0.1");
    WriteText(key + L"\\Update", L"ExternalIpHost", L"127.0.0.1");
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
  DWORD v = 0;
  EXPECT_TRUE(ReadDword(key + L"\\Custom", L"ReadSpinEditNbDays", v));
  EXPECT_EQ(v, 42u);
  EXPECT_TRUE(ReadDword(key + L"\\Custom", L"HotKeysLeft", v));
  EXPECT_EQ(v, 2u);
  EXPECT_TRUE(ReadDword(key + L"\\Custom", L"HotKeysRight", v));
  EXPECT_TRUE(ReadDword(key + L"\\Custom", L"StyleMenuItems", v));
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
  // Its list: loopback first, this computer's addresses, every address last.
  const int items = static_cast<int>(SendMessageW(webIp, CB_GETCOUNT, 0, 0));
  ASSERT_GE(items, 2);
  auto item = [&](int i) {
    wchar_t buf[512] = {};
    SendMessageW(webIp, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    return std::wstring(buf);
  };
  EXPECT_EQ(item(0), L"127.0.0.1");
  EXPECT_EQ(item(items - 1), L"0.0.0.0");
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
  HWND w = StartProgram();
  ASSERT_NE(w, nullptr);
  HWND sheet = Sheet(w, vr::options::OptionsTabId::Options);
  ASSERT_NE(sheet, nullptr);

  const std::string backup = dir + "\\backup.reg";
  PostMessageW(Child(sheet, L"Button", L"Save Bakup"), BM_CLICK, 0, 0);
  HWND save = WaitDialog(pid, L"Save Backup Resistry");
  ASSERT_NE(save, nullptr);
  ChooseFile(save, backup);
  HWND saved = WaitDialog(pid, L"Successfully.");
  ASSERT_NE(saved, nullptr);
  CloseBox(saved);
  ASSERT_NE(ReadFile(backup).size(), 0u);

  // Changed after the backup; the restore (through the real regedit) brings it back.
  WriteDword(key + L"\\Custom", L"HotKeysLeft", 0);
  WriteText(key + L"\\Custom", L"LeftCaptionBarText", L"changed");
  PostMessageW(Child(sheet, L"Button", L"Restore Backup"), BM_CLICK, 0, 0);
  HWND open = WaitDialog(pid, L"Restore Backup Registry");
  ASSERT_NE(open, nullptr);
  ChooseFile(open, backup);
  HWND restored = WaitDialog(pid, L"Restore : ", 60000);
  ASSERT_NE(restored, nullptr);
  CloseBox(restored);
  DWORD v = 9;
  EXPECT_TRUE(ReadDword(key + L"\\Custom", L"HotKeysLeft", v));
  EXPECT_EQ(v, 2u);
  wchar_t text[64] = {};
  DWORD size = sizeof text;
  RegGetValueW(HKEY_CURRENT_USER, (key + L"\\Custom").c_str(), L"LeftCaptionBarText", RRF_RT_REG_SZ, nullptr, text,
               &size);
  EXPECT_STREQ(text, L"C:\\bar \"left\"");
  // The window closes after a restore.
  EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(w); }, 10000));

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
  PostMessageW(Child(Sheet(w2, vr::options::OptionsTabId::Options), L"Button", L"Restore Backup"), BM_CLICK, 0, 0);
  HWND open2 = WaitDialog(pid, L"Restore Backup Registry");
  ASSERT_NE(open2, nullptr);
  ChooseFile(open2, crafted);
  HWND refused = WaitDialog(pid, L"refused");
  ASSERT_NE(refused, nullptr);
  EXPECT_NE(DialogText(refused).find(L"VantorelEvil"), std::wstring::npos);
  CloseBox(refused);
  EXPECT_FALSE(KeyExists(evil));
  wchar_t planted[8] = {};
  DWORD psize = sizeof planted;
  EXPECT_NE(RegGetValueW(HKEY_CURRENT_USER, (key + L"\\Custom").c_str(), L"Planted", RRF_RT_REG_SZ, nullptr, planted,
                         &psize),
            ERROR_SUCCESS);
  EXPECT_TRUE(IsWindowVisible(w2));  // a refused file leaves the window open
  CloseOptions(w2);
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
  DWORD stored = 0;
  EXPECT_TRUE(ReadDword(key + L"\\Custom", L"ReadColorBckgStart", stored));
  EXPECT_EQ(stored, static_cast<DWORD>(picked));

  PostMessageW(main, kTrayCallback, 1, WM_RBUTTONDOWN);
  PostMessageW(main, kTrayCallback, 1, WM_RBUTTONUP);
  HWND after = WaitMenu(pid);
  ASSERT_NE(after, nullptr);
  EXPECT_GT(CountPixels(after, picked), 20) << "the menu's items are not drawn in the saved colour";
  CloseMenu(after);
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
    PostMessageW(Child(sheet, L"Button", L"Save Custom"), BM_CLICK, 0, 0);
    HWND refused = WaitDialog(pid, L"The separator height must be an even number from 8 to 60.");
    ASSERT_NE(refused, nullptr) << "no message for " << std::string(typed, typed + wcslen(typed));
    CloseBox(refused);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(refused) || !IsWindowVisible(refused); }, 10000));
    DWORD now = 0;
    EXPECT_TRUE(ReadDword(key + L"\\Custom", L"ReadSpinEditSeparatorHeight", now));
    EXPECT_EQ(now, before);
  }
  SendMessageW(height, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"24"));
  ClickAndConfirm(sheet, L"Save Custom", L"Custom Successfully Saved.");
  DWORD now = 0;
  EXPECT_TRUE(ReadDword(key + L"\\Custom", L"ReadSpinEditSeparatorHeight", now));
  EXPECT_EQ(now, 24u);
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
  DWORD direction = 0;
  EXPECT_TRUE(ReadDword(key + L"\\Custom", L"LeftBarDirection", direction));
  EXPECT_EQ(direction, 1u);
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
// moving away puts it away.
TEST_F(OptionsWindowEndToEnd, HoveringAControlShowsItsHintInTheBalloon) {
  HWND w = StartProgram();
  ASSERT_NE(w, nullptr);
  HWND first = Sheet(w, vr::options::OptionsTabId::Vantorel);
  ASSERT_NE(first, nullptr);
  // The external address: the first static of the tab that tells of its clicks.
  HWND address = nullptr;
  for (HWND c = GetWindow(first, GW_CHILD); c && !address; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t cls[32] = {};
    GetClassNameW(c, cls, 32);
    if (lstrcmpiW(cls, L"Static") == 0 && (GetWindowLongW(c, GWL_STYLE) & SS_NOTIFY) && IsWindowVisible(c)) address = c;
  }
  ASSERT_NE(address, nullptr);
  RECT r{};
  GetWindowRect(address, &r);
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
        return shownText == L"Double-click to copy IP to clipboard";
      },
      10000))
      << "no balloon with the control's hint while the mouse rests on it";
  ASSERT_NE(balloon, nullptr);
  EXPECT_EQ(shownText, L"Double-click to copy IP to clipboard");
  EXPECT_EQ(GetWindowLongW(balloon, GWL_STYLE) & (WS_BORDER | WS_CAPTION | WS_THICKFRAME), 0);
  RECT b{};
  GetWindowRect(balloon, &b);
  EXPECT_GT(b.top, at.y) << "the balloon is not below the pointer";
  // Its shape: the tail's tip (23, 0) and the body are inside, the corners beside the tail not.
  // (The region is made by the balloon's first paint.)
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return GetWindowRgn(balloon, rgn) != ERROR; }, 5000)) << "the balloon has no region";
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  auto px = [dpi](int v) { return MulDiv(v, dpi, 96); };
  EXPECT_TRUE(PtInRegion(rgn, px(23), px(3)));
  EXPECT_TRUE(PtInRegion(rgn, px(5), px(25)));
  EXPECT_FALSE(PtInRegion(rgn, px(5), px(5)));
  EXPECT_FALSE(PtInRegion(rgn, (b.right - b.left) - px(5), px(5)));
  DeleteObject(rgn);
  RECT shot{std::min(r.left, b.left) - 10, r.top - 10, std::max(r.right, b.right) + 10, b.bottom + 10};
  vr::testsupport::SaveScreen(shot, vr::testsupport::ShotPath("options_hint-" + std::to_string(dpi) + ".bmp"));
  vr::testsupport::Screenshot("options_hint_screen-" + std::to_string(dpi));


  // The pointer leaves for the window's corner: the balloon goes.
  RECT wr{};
  GetWindowRect(w, &wr);
  SetCursorPos(wr.right - 5, wr.bottom - 5);
  EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(balloon); }, 10000)) << "the balloon stayed";
}

// The probe itself: an echo on IPv4 and one on IPv6 from a worker; the caller's thread only
// waits for its result message here (bounded). Nothing leaves the machine: the loopback
// addresses answer (127.0.0.1 to the ICMP echo; ::1 to the ICMPv6 echo, or under Wine, which
// has no ICMPv6 echo, by refusing a connection to its port 80), an IPv4 literal has no IPv6
// address, ::1 no IPv4 address, and 0.0.0.1 is an address the system refuses to send to.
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

// "Verify Updates" waits for a host that accepts the connection and never answers; the window
// is closed and Options opened again meanwhile. When the host goes, the waiting check ends
// without a box and without taking the program down, and further windows open as before.
TEST_F(OptionsWindowEndToEnd, ClosingTheWindowWhileAnUpdateCheckWaitsIsSafe) {
  WSADATA wsa;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
  SOCKET silent = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(silent, 4), 0);
  int len = sizeof a;
  getsockname(silent, reinterpret_cast<sockaddr*>(&a), &len);
  WriteDword(key + L"\\Update", L"UpdatePort", ntohs(a.sin_port));

  HWND w = StartProgram();
  ASSERT_NE(w, nullptr);
  HWND sheet = Sheet(w, vr::options::OptionsTabId::Update);
  ASSERT_NE(sheet, nullptr);
  PostMessageW(Child(sheet, L"Button", L"Verify Updates"), BM_CLICK, 0, 0);
  // The check has connected and waits: the connection is pending on the silent host.
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(silent, &readable);
  timeval tv{10, 0};
  ASSERT_EQ(select(0, &readable, nullptr, nullptr, &tv), 1) << "the check did not connect";
  SOCKET conn = accept(silent, nullptr, nullptr);

  CloseOptions(w);
  DoubleClickTray();
  HWND again = WaitOptions(10000);
  ASSERT_NE(again, nullptr);
  ASSERT_NE(again, w);

  // The host goes: the waiting check ends (aborted by the close: no box).
  closesocket(conn);
  closesocket(silent);
  WSACleanup();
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

  Click(Descendant(sheet, IDC_VERIFY_OPENSSL));
  HWND offer = WaitDialog(pid, L"Voulez vous installer la librairie openssl?");
  ASSERT_NE(offer, nullptr);
  EXPECT_NE(DialogText(offer).find(L"libeay32.dll: File Not Found"), std::wstring::npos);
  vr::testsupport::ShotWindow(offer, "verify_openssl_offer");
  PressTaskButton(offer, IDOK);

  if (serving == "good") {
    HWND done = WaitDialog(pid, L"The OpenSSl library was successfully installed.", 90000);
    ASSERT_NE(done, nullptr) << "no success message";
    CloseBox(done);
    for (const char* f : {"libcrypto-3-x64.dll", "libssl-3-x64.dll", "legacy.dll", "openssl.exe", "HashInfo.txt",
                          "License.txt", "ReadMe.txt"})
      EXPECT_TRUE(Exists(openSSLFolder + f)) << f;
    // Now the certificate tools work: the key files are offered (and declined).
    Click(Descendant(sheet, IDC_INIT_ACCOUNT));
    // The key files are named as files of the current directory.
    for (const wchar_t* k : {L"account.key", L"domain.key"}) {
      HWND ask = WaitDialog(pid, std::wstring(L"Do you want to create the private key"));
      ASSERT_NE(ask, nullptr) << "OpenSSL was not loaded after the install";
      EXPECT_NE(DialogText(ask).find(L"Do you want to create the private key '" + std::wstring(k) + L"' ?"), std::wstring::npos)
          << std::string(DialogText(ask).begin(), DialogText(ask).end());
      PostMessageW(ask, WM_COMMAND, IDNO, 0);
      ASSERT_TRUE(WaitFor([&] { return !IsWindow(ask); }, 10000));
    }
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
    Click(Descendant(sheet, IDC_INIT_ACCOUNT));
    HWND still = WaitDialog(pid, L"Can not initialize OpenSSL !");
    ASSERT_NE(still, nullptr);
    CloseBox(still);
  }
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
