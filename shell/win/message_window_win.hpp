// The message panel Tform_Message: a borderless stay-on-top window of 247 by 58 pixels,
// centred on the screen, whose one panel (panel_message) carries a short text in bold
// "MS Sans Serif" 13 pixels ("Checking for an update").
#pragma once

#include <string>

#include "platform/win/ui/window.hpp"

namespace vr::shell::win {

class Tform_Message : public ui::Window {
 public:
  static constexpr int kWidth = 247, kHeight = 58;

  Tform_Message() = default;
  // The text on the panel; the window shown on top (without taking the focus) and drawn at
  // once, centred on the monitor of owner.
  void ShowText(HWND owner, const std::u16string& text);
  void Close() { Hide(); }
  const std::u16string& Text() const { return text_; }

 protected:
  void OnPaint(HDC dc, const RECT& dirty) override;
  bool OnClose() override;

 private:
  std::u16string text_;
};

}  // namespace vr::shell::win
