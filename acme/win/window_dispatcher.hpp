// The GUI-thread dispatcher of the ACME client on Windows: calls posted from any
// thread run in the creating thread's message loop, through a message-only window.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "acme/acme_ports.hpp"

struct HWND__;

namespace vr::acme::win {

class TWindowDispatcher : public IGuiDispatcher {
 public:
  // Create on the GUI thread; its message loop runs the calls.
  TWindowDispatcher();
  ~TWindowDispatcher() override;
  void Post(std::function<void()> call) override;
  // Runs the calls queued so far (the window procedure does the same).
  void RunPending();

 private:
  HWND__* window_ = nullptr;
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace vr::acme::win
