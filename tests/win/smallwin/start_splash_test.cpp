// Vantorel.exe started as a user starts it: the splash is on screen in a normal start
// and never in a quiet start, and both starts hold about eight seconds before the main
// window answers messages.
#include <windows.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "win/testservice/registered_test_service.hpp"

using vr::testsupport::ExeFolder;

namespace {

struct Found {
  DWORD pid;
  HWND hwnd = nullptr;
};

HWND SplashOf(DWORD pid) {
  Found f{pid};
  EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        auto* f = reinterpret_cast<Found*>(lp);
        DWORD p = 0;
        GetWindowThreadProcessId(h, &p);
        char cls[64];
        GetClassNameA(h, cls, sizeof cls);
        if (p == f->pid && std::string(cls) == "TSplashScreen") {
          f->hwnd = h;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&f));
  return f.hwnd;
}

struct StartTest : ::testing::Test {
  std::string base, dir, exe, id;
  PROCESS_INFORMATION pi{};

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
  bool Start(const std::string& args) {
    std::string cmd = "\"" + exe + "\" " + args;
    STARTUPINFOA si{sizeof(si)};
    return CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi) != FALSE;
  }
  HWND WaitMain(DWORD ms = 30000) {
    const std::string caption = "Vantorel[" + id + "]";
    for (DWORD t = 0; t < ms; t += 20) {
      if (HWND h = FindWindowA(nullptr, caption.c_str())) return h;
      Sleep(20);
    }
    return nullptr;
  }
  void TearDown() override {
    if (pi.hProcess) {
      if (WaitForSingleObject(pi.hProcess, 20000) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 9);
      CloseHandle(pi.hProcess);
      CloseHandle(pi.hThread);
    }
    for (const char* f : {".ini", ".exe"}) DeleteFileA((dir + "\\" + base + f).c_str());
    RemoveDirectoryA(dir.c_str());
    RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + base + "64").c_str());
  }
};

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
  ASSERT_TRUE(Start("ModeQuiet"));
  bool seen = false;
  HWND main = nullptr;
  for (int i = 0; i < 1500 && !main; ++i) {
    HWND s = SplashOf(pi.dwProcessId);
    seen = seen || (s && IsWindowVisible(s));
    main = FindWindowA(nullptr, ("Vantorel[" + id + "]").c_str());
    Sleep(20);
  }
  ASSERT_NE(main, nullptr);
  const ULONGLONG found = GetTickCount64();
  // The (hidden) splash lives until the hold ends; it must never become visible.
  HWND splash = SplashOf(pi.dwProcessId);
  ASSERT_NE(splash, nullptr);
  while (IsWindow(splash) && GetTickCount64() - found < 30000) {
    seen = seen || IsWindowVisible(splash);
    Sleep(10);
  }
  EXPECT_GE(GetTickCount64() - found, 7900u) << "the quiet start did not hold";
  DWORD_PTR r = 0;
  EXPECT_TRUE(SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &r));
  EXPECT_FALSE(seen) << "the splash was shown in a quiet start";
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
}

}  // namespace
