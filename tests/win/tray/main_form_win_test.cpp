// The main window's platform pieces on the real platform: icons made from the model's
// pictures, the start-up update check held to its short budget against a host that
// accepts the connection and never answers, and failures kept inside the window procedure.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <fstream>
#include <thread>

#include "barmenu/win/image_loader_win.hpp"
#include "script/win/registry_reader_win.hpp"
#include "shell/config_reader_adapter.hpp"
#include "shell/program_start.hpp"
#include "shell/settings_store.hpp"
#include "shell/win/main_form_win.hpp"
#include "win/support/test_files.hpp"
#include "win/support/waiting.hpp"

using namespace vr;

namespace {

// Accepts connections on 127.0.0.1 and keeps them open without a word.
class SilentServer {
 public:
  SilentServer() {
    WSADATA d;
    WSAStartup(MAKEWORD(2, 2), &d);
    listen_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 8);
    int len = sizeof a;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        SOCKET s = accept(listen_, nullptr, nullptr);
        if (s == INVALID_SOCKET) break;
        held_.push_back(s);
      }
    });
  }
  ~SilentServer() {
    stop_ = true;
    closesocket(listen_);
    thread_.join();
    for (SOCKET s : held_) closesocket(s);
  }
  uint16_t port = 0;

 private:
  SOCKET listen_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::vector<SOCKET> held_;
};

}  // namespace

TEST(MainFormWindow, IconFromPictureHasItsSize) {
  TBitmap b(16, 16, 0x00FF0000);
  b.SetTransparent(true);
  HICON icon = shell::win::IconFromBitmap(b);
  ASSERT_NE(icon, nullptr);
  ICONINFO ii{};
  ASSERT_TRUE(GetIconInfo(icon, &ii));
  BITMAP bm{};
  GetObjectW(ii.hbmColor, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 16);
  EXPECT_EQ(bm.bmHeight, 16);
  DeleteObject(ii.hbmColor);
  DeleteObject(ii.hbmMask);
  DestroyIcon(icon);
  EXPECT_EQ(shell::win::IconFromBitmap(TBitmap()), nullptr);
}

TEST(MainFormWindow, DeadlineBoundsASeriesOfRequests) {
  SilentServer server;
  shell::win::DeadlineHttpClient http(1500);
  const ULONGLONG start = GetTickCount64();
  for (int i = 0; i < 4; ++i) {
    shell::HttpResponse r = http.Get(u"127.0.0.1", server.port, u"/webupdatesq.html", u"", u"", false);
    EXPECT_FALSE(r.ok);
  }
  EXPECT_LT(GetTickCount64() - start, 2500u);  // four requests, one budget
}

TEST(MainFormWindow, StartupUpdateCheckKeepsToItsBudget) {
  SilentServer server;
  script::win::TWinActionPlatform actions;
  shell::win::TMainFormWindow window(GetModuleHandleW(nullptr), actions, 1);
  shell::SettingsStore store(window.Registry(), window.Protection(), ExeBaseNameOf(window.ExePath()));
  store.WriteString(u"Update", u"UpdateHost", u"127.0.0.1");
  store.WriteInteger(u"Update", u"UpdatePort", server.port);
  const ULONGLONG start = GetTickCount64();
  std::optional<std::u16string> version = window.CheckForUpdate();
  const ULONGLONG took = GetTickCount64() - start;
  EXPECT_FALSE(version.has_value());
  EXPECT_LT(took, shell::win::kStartupUpdateCheckMs + 1000u);
}

namespace {

// The text of a message box of this process, read and the box closed by another thread.
class BoxCloser {
 public:
  BoxCloser() {
    thread_ = std::thread([this] {
      vr::testsupport::WaitUntil(
          [this] {
            HWND box = nullptr;
            while ((box = FindWindowExW(nullptr, box, L"#32770", nullptr)) != nullptr) {
              DWORD pid = 0;
              GetWindowThreadProcessId(box, &pid);
              if (pid != GetCurrentProcessId() || !IsWindowVisible(box)) continue;
              wchar_t title[64] = {};
              GetWindowTextW(box, title, 64);
              EnumChildWindows(
                  box,
                  [](HWND h, LPARAM lp) -> BOOL {
                    wchar_t cls[16] = {}, text[512] = {};
                    GetClassNameW(h, cls, 16);
                    GetWindowTextW(h, text, 512);
                    if (_wcsicmp(cls, L"Static") == 0) *reinterpret_cast<std::wstring*>(lp) += text;
                    return TRUE;
                  },
                  reinterpret_cast<LPARAM>(&text));
              this->title = title;
              PostMessageW(box, WM_COMMAND, IDOK, 0);
              return true;
            }
            return stop_.load();
          },
          20000);
    });
  }
  ~BoxCloser() { Join(); }
  void Join() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::wstring title, text;

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

// The main window of a program whose executable is in a folder of the test's own.
class FolderWindow : public shell::win::TMainFormWindow {
 public:
  FolderWindow(script::win::TWinActionPlatform& a, std::u16string exe)
      : TMainFormWindow(GetModuleHandleW(nullptr), a, 1), exe_(std::move(exe)) {}
  std::u16string ExePath() override { return exe_; }
  std::vector<AnsiString> CommandLineArgs() override { return {}; }

 private:
  std::u16string exe_;
};

}  // namespace

// A failure while a menu item is drawn (here: the side bar's bitmap cannot be had) does not
// unwind through the window system: the main window reports it in an error box and goes on.
TEST(MainFormWindow, AFailureWhileAnItemIsDrawnStaysInTheWindowProcedure) {
  script::win::TWinActionPlatform actions;
  shell::win::TMainFormWindow window(GetModuleHandleW(nullptr), actions, 1);
  TPopupMenu menu;
  TMenuItem& item = menu.Items().Add(u"Faulty");
  item.OnAdvancedDrawItem.Fn_ = [](TMenuItem&, TCanvas&, TRect, TOwnerDrawState) {
    throw std::length_error("the side bar is too large to paint");
  };
  HDC dc = CreateCompatibleDC(nullptr);
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_MENU;
  dis.itemData = reinterpret_cast<ULONG_PTR>(&item);
  dis.hDC = dc;
  dis.rcItem = RECT{0, 0, 100, 20};
  BoxCloser closer;
  bool threw = false;
  try {
    SendMessageW(window.Handle(), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
  } catch (...) {
    threw = true;
  }
  closer.Join();
  DeleteDC(dc);
  EXPECT_FALSE(threw) << "the failure left through the window procedure";
  EXPECT_EQ(closer.title, L"Vantorel");
  EXPECT_EQ(closer.text, L"the side bar is too large to paint");
  // The window still answers.
  DWORD_PTR answer = 0;
  EXPECT_NE(SendMessageTimeoutW(window.Handle(), WM_NULL, 0, 0, SMTO_BLOCK, 5000, &answer), 0);
}

// A prompt of a start-up action cancelled: the configuration is read anew, and, as after
// every load, the program is told (its internet probe runs again); then the start-up actions
// run again and ask again.
TEST(MainFormWindow, TheReloadOfACancelledPromptIsALoadLikeEveryOther) {
  char tmp[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  const std::string name = "VrPromptLoad" + std::to_string(GetCurrentProcessId());
  const std::string dir = std::string(tmp) + "vr_" + name;
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string ini = dir + "\\" + name + ".ini", out = dir + "\\asked.txt";
  const std::string caption = "Prompt " + name;
  {
    std::ofstream f(ini, std::ios::binary);
    f << "[Variables]\r\nType: prompt; Name: Who; PromptCaption: " << caption
      << "; PromptText: Who; DefaultValue: nobody\r\n"
      << "[Config]\r\nID=" << name << "\r\nTrayIconAllRunning=0\r\nTrayIconSomeRunning=0\r\nTrayIconNoneRunning=0\r\n"
      << "[StartupAction]\r\nAction: run; FileName: %Cmd%; Parameters: /c echo %Who%>>" << out
      << "; ShowCmd: hidden; Flags: waituntilterminated\r\n";
  }
  const std::u16string exe = AnsiToUtf16(dir + "\\" + name + ".exe");
  script::win::TWinActionPlatform actions;
  auto owned = std::make_unique<FolderWindow>(actions, exe);
  FolderWindow& window = *owned;
  shell::SettingsStore(window.Registry(), window.Protection(), AnsiToUtf16(name)).SetCheckUpdate(false);
  int loads = 0;
  window.ConfigLoaded = [&loads] { ++loads; };
  vr::win::Win32ImageLoader images;
  script::win::Win32RegistryReader registry;
  shell::TScriptConfigReaderFactory::TPorts ports;
  ports.Host = &window;
  ports.ServiceManager = &window.ServiceManager();
  ports.Environment = &window.Environment();
  ports.ImageLoader = &images;
  ports.Registry = &registry;
  ports.PromptDialog = &window.PromptDialog();
  shell::TScriptConfigReaderFactory readers(ports);

  // The first prompt is cancelled, the second answered.
  std::atomic<int> answered{0};
  std::thread user([&] {
    for (const wchar_t* key : {L"\x1b", L"\r"}) {
      HWND prompt = vr::testsupport::WaitWindow("#32770", caption);
      if (!prompt) return;
      HWND edit = GetDlgItem(prompt, 1002);
      if (key[0] == L'\r') SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Ann"));
      PostMessageW(edit, WM_KEYDOWN, key[0] == L'\r' ? VK_RETURN : VK_ESCAPE, 1);
      vr::testsupport::WaitUntil([&] { return !IsWindow(prompt); }, 10000);
      ++answered;
    }
  });
  window.Create(readers);
  user.join();
  EXPECT_EQ(answered.load(), 2);
  EXPECT_EQ(vr::testsupport::ReadFileText(out).substr(0, 3), "Ann");
  // The first load, and the one the Cancel asked for.
  EXPECT_EQ(loads, 2);
  EXPECT_FALSE(window.Form().TerminateRequested());

  owned.reset();  // the form goes while the reader factory that owns its menu actions is there
  for (const std::string& f : {ini, out}) DeleteFileA(f.c_str());
  RemoveDirectoryA(dir.c_str());
  RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + name + "64").c_str());
}
