// An animated picture in a window: a row of dots whose bright dot runs from left to right,
// one frame every 100 ms. The frames are drawn by a worker thread of its own straight onto
// the window, so the picture moves on while the window's thread is busy (a configuration
// load, the start's hold); the window's own painting draws the current frame.
#pragma once

#include <windows.h>

#include <atomic>
#include <thread>

namespace vr::ui {

class AnimatedDots {
 public:
  static constexpr int kDots = 8;
  static constexpr int kFrameMs = 100;
  // The picture's size in design pixels (96 DPI).
  static constexpr int kDesignWidth = kDots * 14 - 4, kDesignHeight = 10;

  AnimatedDots() = default;
  ~AnimatedDots() { Stop(); }
  AnimatedDots(const AnimatedDots&) = delete;
  AnimatedDots& operator=(const AnimatedDots&) = delete;

  // Runs the animation in `place` (client pixels of window) on `background`, until Stop.
  void Start(HWND window, const RECT& place, COLORREF dot, COLORREF background);
  void Stop();
  bool Running() const { return worker_.joinable(); }
  // Draws the current frame (the window's WM_PAINT, on its own thread).
  void Paint(HDC dc) const;
  unsigned Frame() const { return frame_.load(); }

 private:
  void Draw(HDC dc, unsigned frame) const;

  HWND window_ = nullptr;
  RECT place_{};
  COLORREF dot_ = 0, background_ = 0;
  std::atomic<unsigned> frame_{0};
  std::thread worker_;
  HANDLE stop_ = nullptr;  // set: the worker ends
};

}  // namespace vr::ui
