/*
 * Shows a web page in a modal window above an OK and a Cancel button. ShowChangeLogWindow creates
 * the window, shows it, runs the caller's hook and then the modal loop. A button click ends that
 * loop with the button's id, which becomes the result.
 */
#include "options/win/change_log_win.hpp"

#include "options/new_update.hpp"
#include "platform/win/ui/web_browser.hpp"
#include "platform/win/ui/window.hpp"

namespace vr::options::win {

namespace {

// This and the sizes below are unscaled; OnSize passes the ones it uses through Scale.
constexpr int kClientWidth = 733;  // design pixels
constexpr int kClientHeight = 414;
constexpr int kPanelHeight = 41;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kBrowserId = 100;

// frm_ShowInfoUpdate: the browser above, the bottom panel with OK and Cancel centred.
class ChangeLogWindow : public ui::Window {
 public:
  bool Open(HWND owner, const std::u16string& url, const std::u16string& ok, const std::u16string& cancel) {
    Spec winSpec;
    winSpec.className = L"Tfrm_ShowInfoUpdate";
    winSpec.title = u"Change log for Vantorel";
    winSpec.style = WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_CLIPCHILDREN;  // no border icons
    winSpec.parent = owner;
    winSpec.clientWidth = kClientWidth;
    winSpec.clientHeight = kClientHeight;
    // Stored before Create, because OnInit builds the browser and the buttons from these members.
    url_ = url;
    ok_ = ok;
    cancel_ = cancel;
    return Create(winSpec);
  }

 protected:
  void OnInit() override {
    browser_ = ui::CreateWebBrowserHost(Handle(), url_, kBrowserId);
    const ui::FontSpec font = ui::PointFont(L"MS Sans Serif", 8);
    // The buttons are added without a position; OnSize places them.
    AddControl(L"BUTTON", ok_, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, IDOK, font);
    AddControl(L"BUTTON", cancel_, WS_VISIBLE | WS_TABSTOP, 0, IDCANCEL, font);
  }
  void OnSize(int width, int height) override {
    const int panel = Scale(kPanelHeight), bw = Scale(kButtonWidth), bh = Scale(kButtonHeight);
    const int panelTop = height - panel;
    // The browser host may be missing; the buttons are laid out all the same.
    if (browser_) MoveWindow(browser_, 0, 0, width, panelTop, TRUE);
    const ButtonLefts b = CentreButtons(width, bw, bw);
    // Centres the buttons vertically in the panel. Unscaled, a height of 414 puts the panel at 373
    // and the buttons at 373 + (41 - 25) / 2 = 381.
    const int y = panelTop + (panel - bh) / 2;
    MoveWindow(Item(IDOK), b.ok, y, bw, bh, TRUE);
    MoveWindow(Item(IDCANCEL), b.cancel, y, bw, bh, TRUE);
  }
  bool OnButtonClicked(int id) override {
    if (id != IDOK && id != IDCANCEL) return false;
    EndModal(id);
    return true;
  }

 private:
  HWND browser_ = nullptr;
  std::u16string url_, ok_, cancel_;
};

}  // namespace

bool ShowChangeLogWindow(void* owner, const std::u16string& url, const std::u16string& okCaption,
                         const std::u16string& cancelCaption, const std::function<void(void*)>& onShown) {
  ChangeLogWindow window;
  HWND ownerWnd = static_cast<HWND>(owner);
  if (!window.Open(ownerWnd, url, okCaption, cancelCaption)) return false;
  window.Show();
  SetFocus(window.Item(IDOK));
  // Runs after the window is shown but before the modal loop starts, so a hook that blocks also
  // holds up the loop.
  if (onShown) onShown(window.Handle());
  return window.RunModal(ownerWnd) == IDOK;
}

}  // namespace vr::options::win
