// The message window TForm_MessageFlash of text-key items (FLASH and RTF): its title
// panel with the header and one of five pictures, and the read-only rich edit whose
// links open through the program's link policy.
#pragma once

#include <string>

#include "platform/win/ui/controls.hpp"
#include "platform/win/ui/window.hpp"
#include "shell/message_item.hpp"

namespace vr::shell::win {

class TFormMessageFlash : public ui::Window {
 public:
  explicit TFormMessageFlash(HINSTANCE instance = nullptr);
  // FLASH or RTF (sizes of the plan are design pixels); throws when an RTF file cannot
  // be read, before anything changes.
  void Apply(const MessageItemPlan& plan);
  void Show();
  HWND RichEdit() const { return rich_.Handle(); }
  bool WordWrap() const { return wordWrap_; }
  int Picture() const { return picture_; }

 protected:
  void OnInit() override;
  void OnPaint(HDC dc, const RECT& dirty) override;
  bool OnNotify(const NMHDR& header, LRESULT& result) override;
  void OnDpiChanged(UINT dpi) override;
  bool OnClose() override;

 private:
  void SetWordWrap(bool on);
  void Layout();
  ui::RichEdit rich_;
  std::u16string title_;
  int picture_ = -1;  // no picture shown until a message picks one
  bool wordWrap_ = false;
  MessageItemPlan sizes_;  // the design sizes of the last message
};

}  // namespace vr::shell::win
