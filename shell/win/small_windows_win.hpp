// The small windows created once at the start and reused: the wait window, the
// message window of text-key items (FLASH and RTF) and the PDF window.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "platform/exceptions.hpp"
#include "platform/ini.hpp"
#include "script/action_ports.hpp"
#include "shell/message_item.hpp"

namespace vr::shell::win {

// Resolves a colour of the program (00BBGGRR; negative values are system colours).
COLORREF ResolveColor(int32_t color);

// TWaitMessage: a small stay-on-top window without border icons that shows a wait text.
class TWaitMessage : public script::IWaitWindow {
 public:
  explicit TWaitMessage(HINSTANCE instance);
  ~TWaitMessage() override;
  // The callers set Panel1's caption, show the window and hide it.
  void SetText(const std::u16string& text);
  void Show();  // shown and drawn at once (the caller's thread may be busy next)
  void Hide();
  // The actions' wait flags: the text set, the window shown and drawn.
  void ShowWaitMessage(const std::u16string& text) override;
  HWND Handle() const { return hwnd_; }
  const std::u16string& Text() const { return text_; }

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  HWND hwnd_ = nullptr;
  std::u16string text_ = u"Mise \u00e0 jour des param\u00e8tres !";
  bool animation_ = false;
  HFONT font_ = nullptr;
};

// TForm_MessageFlash: the message window with its title panel, pictures and rich edit.
class TFormMessageFlash {
 public:
  explicit TFormMessageFlash(HINSTANCE instance);
  ~TFormMessageFlash();
  void Apply(const MessageItemPlan& plan);  // FLASH or RTF; throws when an RTF file cannot be read
  void Show();
  HWND Handle() const { return hwnd_; }
  HWND RichEdit() const { return rich_; }
  bool WordWrap() const { return wordWrap_; }
  int Picture() const { return picture_; }

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void LoadRtf(const std::u16string& fileName);
  void SetWordWrap(bool on);
  HWND hwnd_ = nullptr, panel_ = nullptr, rich_ = nullptr;
  std::u16string title_;
  int picture_ = -1;  // no picture shown until a message picks one
  bool wordWrap_ = false;
  HFONT panelFont_ = nullptr, richFont_ = nullptr;
};

// TFormPdf: this build has no PDF engine. The window keeps the viewer's frame (page
// buttons, display mode, header) and shows the file's name with a button that opens
// the file in the system's own viewer.
class TFormPdf {
 public:
  TFormPdf(HINSTANCE instance, const std::u16string& lastFileName);
  ~TFormPdf();
  void Open(const std::u16string& header, const std::u16string& fileName);
  HWND Handle() const { return hwnd_; }
  const std::u16string& FileName() const { return fileName_; }
  int DisplayMode() const { return displayMode_; }

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void Paint(HDC dc);
  HWND hwnd_ = nullptr;
  std::u16string header_ = u"PDF Reader", fileName_;
  int displayMode_ = 2;
  HFONT font_ = nullptr, headerFont_ = nullptr;
};

// MessageItem: the click of a text-key item. Warnings go to `warn`.
class TMessageItems {
 public:
  explicit TMessageItems(HINSTANCE instance);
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

// "Tahoma" text measuring for the FLASH sizing.
TextMeasure TahomaMeasure();

}  // namespace vr::shell::win
