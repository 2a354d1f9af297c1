// The quit start, driven as a user would: a window captioned like a running
// instance, and Vantorel.exe started beside it with the switch.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/strings.hpp"
#include "platform/win/wstr.hpp"
#include "win/support/test_files.hpp"
#include "win/support/waiting.hpp"

namespace {

std::wstring ExeBeside(const wchar_t* name) {
  return vr::win::W(vr::AnsiToUtf16(vr::testsupport::ExeFolder())) + L"\\" + name;
}

// A window captioned "Vantorel[<id>]" on its own thread that counts the WM_CLOSE it gets.
class FakeInstance {
 public:
  explicit FakeInstance(const std::string& id) : caption_("Vantorel[" + id + "]") {
    thread_ = std::thread([this] { Run(); });
    while (!ready_) Sleep(5);
  }
  ~FakeInstance() {
    PostMessageW(hwnd_, WM_APP, 0, 0);
    thread_.join();
  }
  int closes() const { return closes_; }
  // The window is there (0), or the error of its creation.
  DWORD createError() const { return createError_; }

 private:
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto self = reinterpret_cast<FakeInstance*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    if (m == WM_CLOSE) {
      ++self->closes_;
      return 0;  // counted, but stays open so that later checks can see it
    }
    if (m == WM_APP) {
      DestroyWindow(h);
      PostQuitMessage(0);
      return 0;
    }
    return DefWindowProcW(h, m, w, l);
  }
  void Run() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = L"VrFakeInstance";
    RegisterClassW(&wc);
    hwnd_ = CreateWindowExA(0, "VrFakeInstance", caption_.c_str(), WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                            nullptr, nullptr);
    if (!hwnd_) createError_ = GetLastError() ? GetLastError() : ERROR_INVALID_HANDLE;
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ready_ = true;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  }
  std::string caption_;
  std::thread thread_;
  HWND hwnd_ = nullptr;
  std::atomic<bool> ready_{false};
  DWORD createError_ = 0;
  std::atomic<int> closes_{0};
};

struct Started {
  PROCESS_INFORMATION pi{};
  ~Started() {
    if (pi.hProcess) {
      TerminateProcess(pi.hProcess, 9);
      CloseHandle(pi.hProcess);
      CloseHandle(pi.hThread);
    }
  }
};

void Start(Started& s, const std::wstring& args) {
  std::wstring cmd = L"\"" + ExeBeside(L"Vantorel.exe") + L"\" " + args;
  STARTUPINFOW si{sizeof(si)};
  ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &s.pi))
      << GetLastError();
}

TEST(QuitStart, ClosesTheInstanceNamedById) {
  FakeInstance inst("qa1");
  ASSERT_EQ(inst.createError(), 0u);
  Started s;
  Start(s, L"-quit -id=qa1");
  ASSERT_EQ(WaitForSingleObject(s.pi.hProcess, 20000), WAIT_OBJECT_0);
  DWORD code = 99;
  GetExitCodeProcess(s.pi.hProcess, &code);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(inst.closes(), 1);
}

TEST(QuitStart, SwitchIgnoresCase) {
  FakeInstance inst("qa2");
  ASSERT_EQ(inst.createError(), 0u);
  Started s;
  Start(s, L"-ID=qa2 -QUIT");
  ASSERT_EQ(WaitForSingleObject(s.pi.hProcess, 20000), WAIT_OBJECT_0);
  EXPECT_EQ(inst.closes(), 1);
}

TEST(QuitStart, WithoutIdClosesNothingAndEnds) {
  FakeInstance inst("");  // "Vantorel[]" would be the caption an empty id names
  Started s;
  Start(s, L"-quit");
  ASSERT_EQ(WaitForSingleObject(s.pi.hProcess, 20000), WAIT_OBJECT_0);
  EXPECT_EQ(inst.closes(), 0);
}

TEST(QuitStart, SlashIsNoSwitchCharacter) {
  FakeInstance inst("qa3");
  ASSERT_EQ(inst.createError(), 0u);
  // A script of its own, so that the instance runs (without one it would stop at the
  // "Could not load configuration file" box, which would keep it alive just as well).
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  std::wstring script = std::wstring(tmp) + L"vr_quit_start_" + std::to_wstring(GetCurrentProcessId()) + L".ini";
  {
    std::string id = "qa3_own_" + std::to_string(GetCurrentProcessId());
    std::string text = "[Config]\r\nID=" + id + "\r\nTrayIconAllRunning=0\r\nTrayIconSomeRunning=0\r\n"
                       "TrayIconNoneRunning=0\r\n";
    HANDLE f = CreateFileW(script.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
    CloseHandle(f);
  }
  Started s;
  Start(s, L"/quit -id=qa3 \"-scriptfile=" + script + L"\"");
  // Not a quit start: the program starts as an instance of its own, its main window
  // comes up (a quit start ends without one, after its closing) and it keeps running.
  std::string own = "Vantorel[qa3_own_" + std::to_string(GetCurrentProcessId()) + "]";
  EXPECT_TRUE(vr::testsupport::WaitUntil([&] { return FindWindowA(nullptr, own.c_str()) != nullptr; }, 30000))
      << "no window " << own;
  EXPECT_EQ(WaitForSingleObject(s.pi.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(inst.closes(), 0);
  DeleteFileW(script.c_str());
}

}  // namespace
