// The Update tab of the options window: its handlers of the update component's events, over a
// small view interface that the window implements.
#pragma once

#include <cstdint>
#include <string>

#include "options/new_update.hpp"
#include "platform/clipboard.hpp"

namespace vr::options {

enum class UpdateLabel { ProductName, Author, Email, SiteWeb, YourVersion, WebVersion, Control, File };

// Colours of "Your version:" and its value (00BBGGRR).
inline constexpr uint32_t kClRed = 0x000000FF;
inline constexpr uint32_t kClGreen = 0x00008000;

class IUpdateTabView {
 public:
  virtual ~IUpdateTabView() = default;
  // The stay-on-top message window with the given panel caption, shown and repainted.
  virtual void ShowMessageWindow(const std::u16string& caption) = 0;
  virtual void CloseMessageWindow() = 0;
  virtual void SetLabel(UpdateLabel label, const std::u16string& text) = 0;
  virtual void SetYourVersionColour(uint32_t colour) = 0;
  virtual void SetProgress(int64_t max, int64_t position) = 0;
  virtual void Information(const std::u16string& text) = 0;
  virtual void Error(const std::u16string& text) = 0;
  // Warning with Yes and No; True for Yes.
  virtual bool WarningYesNo(const std::u16string& text) = 0;
  // Confirmation with Yes and No; True for Yes.
  virtual bool ConfirmYesNo(const std::u16string& text) = 0;
  // Puts the text on the clipboard: nothing when it is there, else the step that failed.
  virtual ClipboardResult CopyText(const std::u16string& text) = 0;
  // The FileVersion text of the executable's version resource.
  virtual std::u16string FileVersion() = 0;
};

// Binds every handler of the tab to the component (not OnCannotExecute, not OnAfterShowInfo).
void BindUpdateTab(TNewUpdate& update, IUpdateTabView& view);

// lbl_ControlDblClick: the digest label's text to the clipboard, then a message: the success
// text only after a copy that happened, else an error naming the step that failed.
void CopyControlText(IUpdateTabView& view, const std::u16string& controlText);

// The file name without its folder.
std::u16string FileNameOnly(const std::u16string& path);

}  // namespace vr::options
