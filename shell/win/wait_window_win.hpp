// The wait window TWaitMessage: a small stay-on-top window without border icons that
// shows a wait text in its panel and an animated picture below it, which moves on while
// the program is busy.
#pragma once

#include <string>

#include "platform/win/ui/animation.hpp"
#include "platform/win/ui/fonts.hpp"
#include "platform/win/ui/window.hpp"
#include "script/action_ports.hpp"

namespace vr::shell::win {

class TWaitMessage : public ui::Window, public script::IWaitWindow {
 public:
  explicit TWaitMessage(HINSTANCE instance = nullptr);
  ~TWaitMessage() override;
  // The callers set Panel1's caption, show the window and hide it.
  void SetText(const std::u16string& text);
  // Panel1's font: green Tahoma 19 pixels, or Tahoma 12 points for the large panel of a
  // reload after a long processing.
  void SetLarge(bool large);
  void Show();  // shown and drawn at once (the caller's thread may be busy next)
  // The actions' wait flags: the text set, the window shown and drawn.
  void ShowWaitMessage(const std::u16string& text) override;
  const std::u16string& Text() const { return text_; }
  const ui::FontSpec& PanelFont() const { return font_; }
  const ui::AnimatedDots& Animation() const { return animation_; }

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
  void OnPaint(HDC dc, const RECT& dirty) override;
  bool OnClose() override;

 private:
  RECT AnimationPlace() const;

  std::u16string text_ = u"Mise \u00e0 jour des param\u00e8tres !";
  ui::FontSpec font_;
  bool animationVisible_ = false;
  ui::AnimatedDots animation_;
};

}  // namespace vr::shell::win
