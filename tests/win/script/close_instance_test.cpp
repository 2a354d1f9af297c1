// CloseRunningInstance against real windows: a window captioned "Vantorel[ID]" on
// another thread is closed; a hung one does not hold the caller.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "script/win/close_instance.hpp"

namespace {

std::atomic<int> g_closed{0};

LRESULT CALLBACK WndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_CLOSE) {
    ++g_closed;
    DestroyWindow(w);
    return 0;
  }
  if (m == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}

// A hidden top-level window with the given caption on its own thread; `pump`
// false makes it a hung window (created, then never served).
class WindowThread {
 public:
  WindowThread(const std::string& caption, bool pump) {
    thread_ = std::thread([this, caption, pump] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = WndProc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"VrCloseInstanceTest";
      RegisterClassW(&wc);
      hwnd_ = CreateWindowExA(0, "VrCloseInstanceTest", caption.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                              nullptr, nullptr, wc.hInstance, nullptr);
      ready_ = true;
      if (!pump) {
        while (!release_) Sleep(20);
        if (hwnd_) DestroyWindow(hwnd_);
        return;
      }
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    });
    while (!ready_) Sleep(5);
  }
  ~WindowThread() {
    release_ = true;
    if (hwnd_ && IsWindow(hwnd_)) PostMessageW(hwnd_, WM_CLOSE, 0, 0);
    thread_.join();
  }
  HWND hwnd() const { return hwnd_; }

 private:
  std::thread thread_;
  std::atomic<bool> ready_{false}, release_{false};
  HWND hwnd_ = nullptr;
};

std::string UniqueId(const char* tag) {
  return std::string(tag) + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount());
}

}  // namespace

TEST(CloseRunningInstance, ClosesTheWindowOfItsIdOnly) {
  const std::string id = UniqueId("close");
  WindowThread other("Vantorel[" + id + "x]", true);
  {
    WindowThread target("Vantorel[" + id + "]", true);
    ASSERT_NE(target.hwnd(), nullptr);
    g_closed = 0;
    EXPECT_TRUE(vr::script::win::CloseRunningInstance(id));
    EXPECT_EQ(g_closed.load(), 1);  // handled before the call returned
  }
  EXPECT_TRUE(IsWindow(other.hwnd()));
  EXPECT_FALSE(vr::script::win::CloseRunningInstance(id));  // gone now
  EXPECT_FALSE(vr::script::win::CloseRunningInstance(""));  // no id: nothing looked for
}

TEST(CloseRunningInstance, AHungInstanceDoesNotHoldTheCaller) {
  const std::string id = UniqueId("hung");
  WindowThread hung("Vantorel[" + id + "]", false);
  ASSERT_NE(hung.hwnd(), nullptr);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(vr::script::win::CloseRunningInstance(id, 1500));
  const auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_LT(waited, std::chrono::seconds(10));
}
