/*
 * Queues calls from any thread under a mutex and runs them on the thread that created a
 * message-only window. Post stores a call and posts a window message; the window procedure answers
 * it with RunPending, which empties the queue. The creating thread must therefore pump messages
 * for posted calls to run.
 */
#include "acme/win/window_dispatcher.hpp"

#include <windows.h>

namespace vr::acme::win {

namespace {

constexpr UINT kRunCalls = WM_APP + 0x41;
const wchar_t* kClassName = L"VantorelACMEDispatcher";

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kRunCalls) {
    auto* self = reinterpret_cast<TWindowDispatcher*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self) self->RunPending();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

TWindowDispatcher::TWindowDispatcher() {
  static const ATOM atom = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClassName;
    return RegisterClassExW(&wc);
  }();
  (void)atom;
  window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window_) throw EOSError("Can not create the dispatcher window");
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TWindowDispatcher::~TWindowDispatcher() {
  // Cleared first, so a run message handled after this finds null and is ignored.
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  if (GetWindowThreadProcessId(window_, nullptr) == GetCurrentThreadId())
    DestroyWindow(window_);
  else
    PostMessageW(window_, WM_CLOSE, 0, 0);  // the last owner was a worker: the GUI thread closes it
}

void TWindowDispatcher::Post(std::function<void()> call) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(call));
  }
  PostMessageW(window_, kRunCalls, 0, 0);
}

void TWindowDispatcher::RunPending() {
  std::deque<std::function<void()>> calls;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The swap lets the calls run with the mutex free, so a call may itself Post; what it adds
    // waits for the next message.
    calls.swap(queue_);
  }
  for (auto& c : calls) c();
}

}  // namespace vr::acme::win
