// Vantorel.exe started as a user starts it: the splash is on screen in a normal start
// and never in a quiet start, and both starts hold about eight seconds before the main
// window answers messages. A quiet start keeps its temporary tray icon and hint through
// the hold; the program's own icon comes only after it.
#include <winsock2.h>
#include <windows.h>
#include <shellapi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "win/support/program_hosts.hpp"
#include "win/support/screenshots.hpp"
#include "win/testservice/registered_test_service.hpp"

using vr::testsupport::ExeFolder;

namespace {

HWND WindowOf(DWORD pid, const char* className) {
  struct Ctx {
    DWORD pid;
    const char* cls;
    HWND hwnd;
  } ctx{pid, className, nullptr};
  EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        auto* c = reinterpret_cast<Ctx*>(lp);
        DWORD p = 0;
        GetWindowThreadProcessId(h, &p);
        char cls[64];
        GetClassNameA(h, cls, sizeof cls);
        if (p == c->pid && std::string(cls) == c->cls) {
          c->hwnd = h;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&ctx));
  return ctx.hwnd;
}

HWND SplashOf(DWORD pid) { return WindowOf(pid, "TSplashScreen"); }

// The screen's pixels in a band of a window's client area (design pixels from its top),
// every second column.
std::vector<COLORREF> Band(HWND w, int designTop, int designBottom) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  RECT c{};
  GetClientRect(w, &c);
  POINT o{0, 0};
  ClientToScreen(w, &o);
  std::vector<COLORREF> out;
  for (int y = MulDiv(designTop, dpi, 96); y < MulDiv(designBottom, dpi, 96); y += 3)
    for (int x = 0; x < c.right; x += 2) out.push_back(GetPixel(screen, o.x + x, o.y + y));
  ReleaseDC(nullptr, screen);
  return out;
}

// Whether the band's pixels change within ms milliseconds (polled); the window's thread may
// be busy meanwhile.
bool BandMoves(HWND w, int designTop, int designBottom, const char* shot, DWORD ms = 3000) {
  RECT r{};
  GetWindowRect(w, &r);
  vr::testsupport::SaveScreen(r, vr::testsupport::ShotPath(std::string(shot) + "_a.bmp"));
  const std::vector<COLORREF> first = Band(w, designTop, designBottom);
  for (ULONGLONG start = GetTickCount64(); GetTickCount64() - start < ms; Sleep(20)) {
    if (Band(w, designTop, designBottom) != first) {
      vr::testsupport::SaveScreen(r, vr::testsupport::ShotPath(std::string(shot) + "_b.bmp"));
      return true;
    }
  }
  return false;
}

// The taskbar, as the program's tray icons see it: a window of the taskbar's class that
// Shell_NotifyIcon finds first and tells each change of an icon (WM_COPYDATA, the message
// in dwData). Wine's shell hands the icon's data over in its own layout: the owner window
// (32 bits), the icon's id, its flags, its callback message, then the hint (128 characters).
// Every program on the display finds this window while it exists, and test programs run
// beside this one: it keeps only the changes of the program started (`pid`) and hands every
// other one on to the taskbar behind it, so that their icons stay where they were.
class FakeTaskbar {
 public:
  struct Event {
    DWORD message;  // NIM_ADD, NIM_MODIFY, NIM_DELETE, ...
    UINT id;
    std::wstring tip;
    bool splashAlive;  // the program's splash window existed when the change came
  };
  std::vector<Event> events;
  DWORD pid = 0;

  FakeTaskbar() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"Shell_TrayWnd";
    RegisterClassW(&wc);
    // Topmost and the newest: the first of its class that the shell finds.
    hwnd_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"Shell_TrayWnd", L"", WS_POPUP, 0, 0, 1, 1, nullptr,
                            nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~FakeTaskbar() { DestroyWindow(hwnd_); }
  HWND Handle() const { return hwnd_; }
  // The messages of this thread (the taskbar's) run while polling.
  static void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }

 private:
  static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<FakeTaskbar*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    if (msg == WM_COPYDATA && self) {
      const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
      const auto* bytes = static_cast<const BYTE*>(cds->lpData);
      DWORD ownerPid = 0;
      if (cds->cbData >= 16 + 128 * sizeof(WCHAR))
        GetWindowThreadProcessId(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(*reinterpret_cast<const DWORD*>(bytes))),
                                 &ownerPid);
      if (self->pid == 0 || ownerPid != self->pid) {
        HWND behind = FindWindowExW(nullptr, h, L"Shell_TrayWnd", nullptr);
        DWORD_PTR answer = FALSE;
        if (!behind || !SendMessageTimeoutW(behind, WM_COPYDATA, wp, lp, SMTO_ABORTIFHUNG, 5000, &answer))
          return FALSE;
        return static_cast<LRESULT>(answer);
      }
      {
        Event e{static_cast<DWORD>(cds->dwData), *reinterpret_cast<const UINT*>(bytes + 4), {}, false};
        const auto* tip = reinterpret_cast<const WCHAR*>(bytes + 16);
        e.tip.assign(tip, wcsnlen(tip, 128));
        e.splashAlive = SplashOf(self->pid) != nullptr;
        self->events.push_back(e);
      }
      return TRUE;
    }
    return DefWindowProcW(h, msg, wp, lp);
  }
  HWND hwnd_ = nullptr;
};

// The update host on this machine: answers every request for the update page with the
// page given, over HTTP on a port of its own, and counts those requests.
class UpdatePageHost {
 public:
  explicit UpdatePageHost(std::string page) : page_(std::move(page)) {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener_, 8) != 0) return;
    int len = sizeof addr;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~UpdatePageHost() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    closesocket(listener_);
    WSACleanup();
  }
  uint16_t Port() const { return port_; }
  int Requests() const { return requests_; }

 private:
  void Serve() {
    while (!stop_) {
      // Looks for a connection a tenth of a second at a time, so that the end is seen.
      fd_set ready;
      FD_ZERO(&ready);
      FD_SET(listener_, &ready);
      timeval tenth{0, 100000};
      if (select(0, &ready, nullptr, nullptr, &tenth) != 1) continue;
      SOCKET c = accept(listener_, nullptr, nullptr);
      if (c == INVALID_SOCKET) continue;
      DWORD bound = 5000;
      setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&bound), sizeof bound);
      std::string request;
      char buf[1024];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const int got = recv(c, buf, sizeof buf, 0);
        if (got <= 0) break;
        request.append(buf, static_cast<size_t>(got));
      }
      std::string answer;
      if (request.rfind("GET /webupdatesq.html ", 0) == 0) {
        ++requests_;
        answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(page_.size()) +
                 "\r\nConnection: close\r\n\r\n" + page_;
      } else {
        answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      }
      send(c, answer.data(), static_cast<int>(answer.size()), 0);
      shutdown(c, SD_SEND);
      closesocket(c);
    }
  }

  std::string page_;
  SOCKET listener_ = INVALID_SOCKET;
  uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
};

std::string FixtureBytes(const std::string& relative) {
  std::ifstream in("Z:" + std::string(VR_FIXTURES) + "/" + relative, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Today in the program's date form: days since 30 December 1899, local time.
double Today() {
  SYSTEMTIME local;
  GetLocalTime(&local);
  FILETIME ft;
  SystemTimeToFileTime(&local, &ft);
  const ULONGLONG ticks = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return static_cast<double>(ticks / 864000000000ULL) - 109205.0;  // 1601-01-01 to 1899-12-30
}

// Pumps the taskbar's messages until the program's own icon (id 1) has come: the start's
// hold is over. False after ms milliseconds.
bool WaitProgramIcon(FakeTaskbar& taskbar, DWORD ms) {
  for (ULONGLONG start = GetTickCount64(); GetTickCount64() - start < ms;) {
    FakeTaskbar::Pump();
    for (const auto& e : taskbar.events)
      if (e.id == 1 && e.message == NIM_ADD) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return false;
}

// The hint the temporary icon (id 2) was given last.
std::wstring QuietTip(const FakeTaskbar& taskbar) {
  std::wstring tip;
  for (const auto& e : taskbar.events)
    if (e.id == 2 && (e.message == NIM_ADD || e.message == NIM_MODIFY)) tip = e.tip;
  return tip;
}

struct StartTest : ::testing::Test {
  std::string base, dir, exe, id;
  PROCESS_INFORMATION pi{};

  // Whether the program ends within 20 s while this thread, the fake taskbar's, answers it
  // (the program takes its icon away as it ends).
  bool EndsWhileTheTaskbarAnswers() {
    for (ULONGLONG start = GetTickCount64(); GetTickCount64() - start < 20000;) {
      const bool ended = MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 100, QS_ALLINPUT) == WAIT_OBJECT_0;
      FakeTaskbar::Pump();
      if (ended) return true;
    }
    return false;
  }

  void Prepare(const std::string& name) {
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    id = name + std::to_string(GetCurrentProcessId());
    base = "Vr" + id;
    dir = std::string(tmp) + "vr_start_" + id;
    CreateDirectoryA(dir.c_str(), nullptr);
    exe = dir + "\\" + base + ".exe";
    ASSERT_TRUE(vr::testsupport::CopyProgram(exe));
    std::ofstream ini(dir + "\\" + base + ".ini", std::ios::binary);
    ini << "[ScreenWaitMessage]\r\nTitleApplication=Start title\r\nServicesStatus1=Starting\r\n"
        << "WaitMessage1=One moment\r\n"
        << "[Services]\r\n"
        << "[Config]\r\nID=" << id << "\r\nServiceCheckInterval=1\r\n"
        << "TrayIconAllRunning=0\r\nTrayIconSomeRunning=0\r\nTrayIconNoneRunning=0\r\n"
        << "[Menu.Right]\r\nType: item; Caption: Exit; Action: Exit\r\n";
  }
  // Starts the program, which asks hosts on this machine only (program_hosts.hpp).
  bool Start(const std::string& args) {
    std::string why;
    if (vr::testsupport::StartProgram(exe, args, pi, &why)) return true;
    ADD_FAILURE() << why;
    return false;
  }
  HWND WaitMain(DWORD ms = 30000) {
    const std::string caption = "Vantorel[" + id + "]";
    for (DWORD t = 0; t < ms; t += 20) {
      if (HWND h = FindWindowA(nullptr, caption.c_str())) return h;
      Sleep(20);
    }
    return nullptr;
  }
  // Ends the program when it did not end by itself, and removes its files and keys.
  void Finish() {
    if (pi.hProcess) {
      if (WaitForSingleObject(pi.hProcess, 20000) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 9);
      CloseHandle(pi.hProcess);
      CloseHandle(pi.hThread);
      pi = {};
    }
    for (const char* f : {".ini", ".exe"}) DeleteFileA((dir + "\\" + base + f).c_str());
    RemoveDirectoryA(dir.c_str());
    RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + base + "64").c_str());
  }
  void TearDown() override { Finish(); }
  bool SetValue(const std::string& subkey, const char* name, DWORD type, const void* data, DWORD size) {
    return RegSetKeyValueA(HKEY_CURRENT_USER, ("Software\\" + base + "64\\" + subkey).c_str(), name, type, data,
                           size) == ERROR_SUCCESS;
  }
};

// The fake taskbar and the programs beside the one started: an icon of another program goes
// to the taskbar behind the fake, and stays there after the fake has gone.
TEST(FakeTaskbarTest, AnotherProgramsIconReachesTheTaskbarBehind) {
  HWND owner = CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  NOTIFYICONDATAW d{};
  d.cbSize = sizeof d;
  d.hWnd = owner;
  d.uID = 7;
  d.uFlags = NIF_ICON | NIF_TIP;
  d.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
  wcscpy_s(d.szTip, L"beside");
  {
    FakeTaskbar taskbar;
    ASSERT_EQ(FindWindowW(L"Shell_TrayWnd", nullptr), taskbar.Handle());
    taskbar.pid = GetCurrentProcessId() + 4;  // the program the fake is for: not this one
    EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &d));
    EXPECT_TRUE(taskbar.events.empty()) << "the fake kept another program's icon";
  }
  EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &d)) << "the taskbar behind never got the icon";
  DestroyWindow(owner);
}

TEST_F(StartTest, NormalStartShowsTheSplashUntilTheHoldEnds) {
  Prepare("splashn");
  ASSERT_TRUE(Start(""));
  HWND splash = nullptr;
  for (int i = 0; i < 1500 && !(splash && IsWindowVisible(splash)); ++i) {
    splash = SplashOf(pi.dwProcessId);
    Sleep(20);
  }
  ASSERT_TRUE(splash && IsWindowVisible(splash)) << "no splash on screen";
  const ULONGLONG shown = GetTickCount64();
  // Its animation (the row 190 to 200 design pixels below the client's top) moves while
  // the configuration loads and the start holds.
  EXPECT_TRUE(BandMoves(splash, 190, 200, "start_splash")) << "the splash's animation stood still";
  HWND main = WaitMain();
  ASSERT_NE(main, nullptr);
  // The splash goes when the start's hold ends, just before the message loop.
  while (IsWindow(splash) && GetTickCount64() - shown < 30000) Sleep(20);
  const ULONGLONG gone = GetTickCount64();
  EXPECT_FALSE(IsWindow(splash)) << "the splash outlived the start";
  EXPECT_GE(gone - shown, 7900u) << "the start did not hold";
  DWORD_PTR r = 0;
  EXPECT_TRUE(SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &r));
  // The update check was due and recorded (the first start).
  HKEY k;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, ("Software\\" + base + "64\\Custom").c_str(), 0, KEY_READ, &k),
            ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExA(k, "LastCheck", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(size, 8u);
  RegCloseKey(k);
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
}

TEST_F(StartTest, QuietStartNeverShowsTheSplashButHoldsAsLong) {
  Prepare("splashq");
  HKEY k;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, ("Software\\" + base + "64\\Custom").c_str(), 0, nullptr, 0,
                            KEY_WRITE, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(k, "QuietMode", 0, REG_SZ, reinterpret_cast<const BYTE*>("True"), 5);
  RegCloseKey(k);
  FakeTaskbar taskbar;
  ASSERT_EQ(FindWindowW(L"Shell_TrayWnd", nullptr), taskbar.Handle()) << "the shell would not tell this taskbar";
  ASSERT_TRUE(Start("ModeQuiet"));
  taskbar.pid = pi.dwProcessId;
  bool seen = false;
  HWND main = nullptr;
  for (int i = 0; i < 1500 && !main; ++i) {
    HWND s = SplashOf(pi.dwProcessId);
    seen = seen || (s && IsWindowVisible(s));
    main = FindWindowA(nullptr, ("Vantorel[" + id + "]").c_str());
    FakeTaskbar::Pump();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  ASSERT_NE(main, nullptr);
  const ULONGLONG found = GetTickCount64();
  // The (hidden) splash lives until the hold ends; it must never become visible.
  HWND splash = SplashOf(pi.dwProcessId);
  ASSERT_NE(splash, nullptr);
  while (IsWindow(splash) && GetTickCount64() - found < 30000) {
    seen = seen || IsWindowVisible(splash);
    FakeTaskbar::Pump();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  EXPECT_GE(GetTickCount64() - found, 7900u) << "the quiet start did not hold";
  DWORD_PTR r = 0;
  EXPECT_TRUE(SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &r));
  EXPECT_FALSE(seen) << "the splash was shown in a quiet start";

  // The tray through the start: the temporary icon (id 2) with its hint while the splash
  // holds; it goes, and the program's icon (id 1) comes, only once the hold is over.
  ASSERT_TRUE([&] {
    for (DWORD t = 0; t < 10000; t += 20) {
      FakeTaskbar::Pump();
      for (const auto& e : taskbar.events)
        if (e.id == 1 && e.message == NIM_ADD) return true;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return false;
  }()) << "the program's tray icon never came";
  // Replays the changes: what the tray held when the hold ended (the first change told
  // after the splash went).
  bool quiet = false, program = false, endSeen = false, quietAtEnd = false, programDuringHold = false;
  std::wstring quietTip, quietTipAtEnd;
  for (const auto& e : taskbar.events) {
    if (!e.splashAlive && !endSeen) {
      endSeen = true;
      quietAtEnd = quiet;
      quietTipAtEnd = quietTip;
    }
    bool& present = e.id == 2 ? quiet : program;
    if (e.message == NIM_ADD) present = true;
    if (e.message == NIM_DELETE) present = false;
    if (e.id == 2 && (e.message == NIM_ADD || e.message == NIM_MODIFY)) quietTip = e.tip;
    if (e.id == 1 && e.message == NIM_ADD && e.splashAlive) programDuringHold = true;
  }
  EXPECT_TRUE(endSeen);
  EXPECT_TRUE(quietAtEnd) << "the temporary icon did not stay through the hold";
  EXPECT_EQ(quietTipAtEnd, L"Quiet Mode") << "an update line without an update check";
  EXPECT_FALSE(programDuringHold) << "the program's icon came during the hold";
  EXPECT_FALSE(quiet) << "the temporary icon stayed after the start";
  EXPECT_TRUE(program);
  PostMessageA(main, WM_CLOSE, 0, 0);
  // The program takes its icon away as it ends: this thread, the taskbar's, answers meanwhile.
  EXPECT_TRUE(EndsWhileTheTaskbarAnswers());
}

// The update check of a quiet start on the update page of this machine: when the check is
// due and the page names a newer version than the program's (3.2.8.0), the temporary icon's
// hint tells of it on a second line; a check that is not due, or an older page, adds nothing.
TEST_F(StartTest, QuietStartHintTellsOfANewerVersionWhenTheCheckIsDue) {
  struct Case {
    const char* name;
    const char* page;
    bool due;
    const wchar_t* tip;
  };
  const Case cases[] = {
      {"due, newer page", "newer.html", true, L"Quiet Mode\rUpdate 3.3.0 Available"},
      {"not due, newer page", "newer.html", false, L"Quiet Mode"},
      {"due, older page", "older.html", true, L"Quiet Mode"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdatePageHost host(FixtureBytes("shell/update/" + std::string(c.page)));
    ASSERT_NE(host.Port(), 0);
    Prepare("quietupd" + std::to_string(n++) + "_");
    const DWORD port = host.Port();
    ASSERT_TRUE(SetValue("Update", "CheckUpdate", REG_SZ, "True", 5));
    ASSERT_TRUE(SetValue("Update", "UpdatePort", REG_DWORD, &port, sizeof port));
    ASSERT_TRUE(SetValue("Custom", "QuietMode", REG_SZ, "True", 5));
    if (!c.due) {
      // Checked today, every seven days.
      const DWORD days = 7;
      const double today = Today();
      ASSERT_TRUE(SetValue("Custom", "ReadSpinEditNbDays", REG_DWORD, &days, sizeof days));
      ASSERT_TRUE(SetValue("Custom", "LastCheck", REG_BINARY, &today, sizeof today));
    }
    FakeTaskbar taskbar;
    ASSERT_EQ(FindWindowW(L"Shell_TrayWnd", nullptr), taskbar.Handle()) << "the shell would not tell this taskbar";
    ASSERT_TRUE(Start("ModeQuiet"));
    taskbar.pid = pi.dwProcessId;
    ASSERT_TRUE(WaitProgramIcon(taskbar, 40000)) << "the start did not end";
    EXPECT_GE(host.Requests(), 1) << "the update page was never asked for";
    EXPECT_EQ(QuietTip(taskbar), c.tip);
    HWND main = FindWindowA(nullptr, ("Vantorel[" + id + "]").c_str());
    ASSERT_NE(main, nullptr);
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(EndsWhileTheTaskbarAnswers());
    Finish();
  }
}

// The wait window of the real program: a double click on the tray icon runs the actions
// ParametersServices (arms it) and None (a built-in action, which shows it); it stays up and
// its picture moves.
TEST_F(StartTest, WaitWindowShownByAnActionAnimates) {
  Prepare("waitanim");
  {
    std::ofstream ini(dir + "\\" + base + ".ini", std::ios::binary | std::ios::app);
    ini << "[DoubleClickAction]\r\nAction: ParametersServices\r\nAction: None\r\n";
  }
  ASSERT_TRUE(Start(""));
  HWND main = WaitMain();
  ASSERT_NE(main, nullptr);
  DWORD_PTR r = 0;
  ASSERT_TRUE(SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &r)) << "the start did not end";
  PostMessageA(main, WM_APP + 1, 1, WM_LBUTTONDBLCLK);  // the tray icon's callback, icon 1
  HWND wait = nullptr;
  for (int i = 0; i < 500 && !(wait && IsWindowVisible(wait)); ++i) {
    wait = WindowOf(pi.dwProcessId, "TWaitMessage");
    Sleep(20);
  }
  ASSERT_TRUE(wait && IsWindowVisible(wait)) << "no wait window on screen";
  wchar_t text[64] = {};
  GetWindowTextW(wait, text, 64);
  EXPECT_STREQ(text, L"Vantorel");
  // The picture: 10 design pixels high, 17 above the bottom of the 96-pixel client area.
  EXPECT_TRUE(BandMoves(wait, 96 - 17 - 10, 96 - 17, "start_wait_window")) << "the wait window's picture stood still";
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
}

}  // namespace
