#include "platform/win/ui/animation.hpp"


namespace vr::ui {

namespace {

// The colour of a dot `behind` frames behind the bright one: it pales over half the row to
// a tint of the dot's colour, which the other dots keep.
COLORREF Fade(COLORREF dot, COLORREF background, int behind) {
  constexpr int kTrail = AnimatedDots::kDots / 2;
  const int k = behind >= kTrail ? kTrail : behind;
  // Up to three quarters of the way to the background.
  auto mix = [&](int a, int b) { return a + (b - a) * 3 * k / (4 * kTrail); };
  return RGB(mix(GetRValue(dot), GetRValue(background)), mix(GetGValue(dot), GetGValue(background)),
             mix(GetBValue(dot), GetBValue(background)));
}

}  // namespace

void AnimatedDots::Start(HWND window, const RECT& place, COLORREF dot, COLORREF background) {
  Stop();
  window_ = window;
  place_ = place;
  dot_ = dot;
  background_ = background;
  stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!stop_) return;
  worker_ = std::thread([this] {
    // The wait lets the system bring what was drawn to the screen as a message wait does.
    while (MsgWaitForMultipleObjects(1, &stop_, FALSE, kFrameMs, 0) == WAIT_TIMEOUT) {
      const unsigned frame = ++frame_;
      if (HDC dc = GetDC(window_)) {
        Draw(dc, frame);
        GdiFlush();
        ReleaseDC(window_, dc);
      }
    }
  });
}

void AnimatedDots::Stop() {
  if (worker_.joinable()) {
    SetEvent(stop_);
    worker_.join();
  }
  if (stop_) CloseHandle(stop_);
  stop_ = nullptr;
}

void AnimatedDots::Paint(HDC dc) const { Draw(dc, frame_.load()); }

void AnimatedDots::Draw(HDC dc, unsigned frame) const {
  const int w = place_.right - place_.left, h = place_.bottom - place_.top;
  if (w <= 0 || h <= 0) return;
  // Drawn off screen first: the window never shows half a frame.
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bmp = CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ oldBmp = SelectObject(mem, bmp);
  RECT all{0, 0, w, h};
  HBRUSH back = CreateSolidBrush(background_);
  FillRect(mem, &all, back);
  DeleteObject(back);
  HGDIOBJ oldPen = SelectObject(mem, GetStockObject(NULL_PEN));
  const int step = w * 14 / kDesignWidth;  // a dot and its gap, at the picture's scale
  const int size = h;
  const unsigned lit = frame % kDots;
  for (int i = 0; i < kDots; ++i) {
    const int behind = static_cast<int>((lit + kDots - static_cast<unsigned>(i)) % kDots);
    HBRUSH b = CreateSolidBrush(Fade(dot_, background_, behind));
    HGDIOBJ old = SelectObject(mem, b);
    Ellipse(mem, i * step, 0, i * step + size + 1, size + 1);
    SelectObject(mem, old);
    DeleteObject(b);
  }
  SelectObject(mem, oldPen);
  BitBlt(dc, place_.left, place_.top, w, h, mem, 0, 0, SRCCOPY);
  SelectObject(mem, oldBmp);
  DeleteObject(bmp);
  DeleteDC(mem);
}

}  // namespace vr::ui
