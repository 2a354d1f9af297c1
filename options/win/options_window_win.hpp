// The options window (AboutDiag, caption "Vantorel"): twelve tabs drawn as buttons, each
// with its page in the tab's colour. Each page is a dialog template with a class of its own
// (the *_page_win files); the Scheduler, "Self Signed" and "Let's Encrypt" pages hold the
// child sheets registered with SetChildSheetFactory. The window keeps the tab control, its
// creation, showing and closing, and the Save and Reset of the three look pages.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "options/options_form.hpp"
#include "shell/ports.hpp"

namespace vr::options::win {

// What the window needs from the program around it.
struct OptionsWindowHost {
  shell::IRegistry* registry = nullptr;
  shell::IDataProtection* protection = nullptr;
  std::u16string exePath;
  std::u16string fileVersion;
  std::u16string windowsVersionText;
  int32_t* longProcessingFlag = nullptr;
  // Save Options and Save Custom take the quiet start's tray icon away.
  std::function<void()> hideQuietIcon;
  // The configuration reload after a save (the wait window's text when one is shown).
  std::function<void(const std::u16string& progress)> reload;
  // Save Options step 3: the two tray menus' separator colours, taken from their drawing.
  const shell::TrayMenuDrawing* trayDrawing = nullptr;
  std::function<void(const SeparatorGradient&)> applySeparators;
  // After the window closed (the tray double-click action is armed again).
  std::function<void()> closed;
};

// A tab's child sheet: a window (a child dialog) created inside parentSheet. The options
// window then sizes it to the parent sheet's client area, now and whenever the window's size
// changes; it is destroyed with the options window.
using ChildSheetFactory = std::function<HWND(HWND parentSheet)>;

// Called when the options window is closed, while its child sheets still stand: a sheet keeps
// what it keeps between windows.
using ChildSheetClosing = std::function<void()>;

// Called when the options window is shown, in its order (after the Apps page is filled): fills
// the sheet for this window. False ends the showing there (the window stays as far as it got).
using ChildSheetShowing = std::function<bool()>;

// Registers the child sheet of a tab (Scheduler, SelfSigned, LetsEncrypt; any tab may have
// one). Each options window created afterwards calls it once when it builds that tab, showing
// once when it is shown and closing once when it is closed.
void SetChildSheetFactory(OptionsTabId tab, ChildSheetFactory factory, ChildSheetClosing closing = {},
                          ChildSheetShowing showing = {});

class OptionsWindow;

// One options window at a time (AboutDiagOpen): Open creates and shows it unless one is open.
class OptionsWindows {
 public:
  OptionsWindows(HINSTANCE instance, OptionsWindowHost host);
  ~OptionsWindows();
  bool IsOpen() const;
  void Open();
  HWND Handle() const;

 private:
  HINSTANCE instance_;
  OptionsWindowHost host_;
  std::unique_ptr<OptionsWindow> window_;
  std::vector<std::unique_ptr<OptionsWindow>> retired_;  // closed, with a wait still running
};

// The window class name (tests find the window by it).
inline constexpr wchar_t kOptionsWindowClass[] = L"TAboutDiag";

}  // namespace vr::options::win
