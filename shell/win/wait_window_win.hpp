// The wait window TWaitMessage: a small stay-on-top window without border icons that
// shows a wait text and the (still) animation below it.
#pragma once

#include <string>

#include "platform/win/ui/window.hpp"
#include "script/action_ports.hpp"

namespace vr::shell::win {

class TWaitMessage : public ui::Window, public script::IWaitWindow {
 public:
  explicit TWaitMessage(HINSTANCE instance = nullptr);
  // The callers set Panel1's caption, show the window and hide it.
  void SetText(const std::u16string& text);
  void Show();  // shown and drawn at once (the caller's thread may be busy next)
  // The actions' wait flags: the text set, the window shown and drawn.
  void ShowWaitMessage(const std::u16string& text) override;
  const std::u16string& Text() const { return text_; }

 protected:
  void OnPaint(HDC dc, const RECT& dirty) override;
  bool OnClose() override;

 private:
  std::u16string text_ = u"Mise \u00e0 jour des param\u00e8tres !";
  bool animation_ = false;
};

}  // namespace vr::shell::win
