// MessageItem: the click of a text-key item, shown in the message window (FLASH, RTF)
// or the PDF window; and the wait window, created with them at the start.
#pragma once

#include <functional>
#include <string>

#include "shell/message_item.hpp"
#include "shell/win/message_flash_win.hpp"
#include "shell/win/pdf_window_win.hpp"
#include "shell/win/wait_window_win.hpp"

namespace vr::shell::win {

class TMessageItems {
 public:
  explicit TMessageItems(HINSTANCE instance);
  // Warnings go to `warn`.
  void MessageItem(TextMenuEntry& entry, const std::function<void(const std::u16string&)>& warn);
  TFormMessageFlash& FlashWindow() { return flash_; }
  TFormPdf& PdfWindow() { return pdf_; }
  TWaitMessage& WaitWindow() { return wait_; }
  const std::u16string& LastFileName() const { return lastFileName_; }
  // The message font size the last FLASH message set.
  int MessageFontSize() const { return messageFontSize_; }

 private:
  std::u16string lastFileName_;
  TWaitMessage wait_;
  TFormMessageFlash flash_;
  TFormPdf pdf_;
  int messageFontSize_ = 0;
};

// "Tahoma" text measuring for the FLASH sizing, in design pixels (96 DPI): the message
// window scales the sizes to its DPI.
TextMeasure TahomaMeasure();

}  // namespace vr::shell::win
