/*
 * Runs the update check from the page's button and shows its course in the page's controls. The
 * first click builds the update component with its helpers and binds this page as its view; later
 * clicks use the same objects. The component reports back through the view methods, which map
 * labels to control ids and set texts, colour and progress. StopCheck silences it when the window
 * closes.
 */
#include "options/win/update_page_win.hpp"

#include <commctrl.h>

#include <algorithm>

#include "options/win/update_page_ids.h"
#include "platform/win/clipboard_win.hpp"
#include "platform/win/ui/window_waits.hpp"
#include "platform/win/wstr.hpp"

namespace vr::options::win {

namespace {

int LabelId(UpdateLabel label) {
  switch (label) {
    case UpdateLabel::ProductName: return IDC_UPD_PRODUCT_NAME;
    case UpdateLabel::YourVersion: return IDC_UPD_YOUR_VERSION;
    case UpdateLabel::WebVersion: return IDC_UPD_WEB_VERSION;
    case UpdateLabel::Author: return IDC_UPD_AUTHOR;
    case UpdateLabel::Email: return IDC_UPD_EMAIL;
    case UpdateLabel::Control: return IDC_UPD_CONTROL;
    case UpdateLabel::SiteWeb: return IDC_UPD_SITE_WEB;
    case UpdateLabel::File: return IDC_UPD_FILE;
  }
  return 0;
}

}  // namespace

UpdatePage::UpdatePage(OptionsContext& context, std::optional<uint32_t> colour)
    : OptionsPage(IDD_UPDATE_PAGE, colour), context_(context) {}

UpdatePage::~UpdatePage() { CloseMessageWindow(); }

bool UpdatePage::OnCommand(int id, int code, HWND) {
  if (id == IDC_UPD_VERIFY && code == BN_CLICKED) {
    VerifyUpdates();
    return true;
  }
  if (id == IDC_UPD_CONTROL && code == STN_DBLCLK) {
    CopyControlText(*this, ItemText(IDC_UPD_CONTROL));
    return true;
  }
  return false;
}

HBRUSH UpdatePage::OnCtlColor(UINT msg, HDC dc, HWND control) {
  HBRUSH brush = OptionsPage::OnCtlColor(msg, dc, control);
  // The base class supplies the brush first; the text colour set after it is the one the control
  // paints with.
  const int id = GetDlgCtrlID(control);
  if (id == IDC_UPD_YOUR_VERSION_CAPTION || id == IDC_UPD_YOUR_VERSION) SetTextColor(dc, yourVersionColour_);
  return brush;
}

void UpdatePage::VerifyUpdates() {
  // The component is made after the four objects it is given, so once it is set they exist too.
  if (!update_) {
    http_ = std::make_unique<shell::win::WinInetHttpClient>(15000, u"TNewUpdate");
    files_ = std::make_unique<shell::win::WinFilePort>();
    digest_ = std::make_unique<WinDigest>();
    updateHost_ = std::make_unique<WinUpdateHost>(Window());
    update_ = std::make_unique<TNewUpdate>(*http_, *files_, *digest_, *updateHost_);
    ConfigureOptionsUpdate(*update_, context_.store.UpdateHost(), context_.store.UpdateHttpsPort());
    BindUpdateTab(*update_, *this);
  }
  ui::WindowWait wait(Window());
  update_->CheckForAnUpdate();
}

// Does nothing when no check was ever started. The component is kept, not destroyed, since
// CheckForAnUpdate may still be on the stack. Its handlers are not bound again afterwards, because
// VerifyUpdates binds them only when it creates the component.
void UpdatePage::StopCheck() {
  if (!update_) return;
  update_->Abort();
  update_->OnNoUpdateFound = update_->OnDownloadError = nullptr;
  // This handler has an answer to give, so it is replaced by one that refuses instead of being
  // cleared.
  update_->OnUpdateAvailable = [](TNewUpdate&, const std::u16string&, const std::u16string&, bool& canUpdate) {
    canUpdate = false;
  };
  update_->OnBeforeShowInfo = nullptr;
  update_->OnGetClientFileName = nullptr;
  update_->OnClientFileExists = nullptr;
  update_->OnAfterDownload = nullptr;
}

void UpdatePage::ShowMessageWindow(const std::u16string& caption) { messagePanel_.ShowText(Window(), caption); }

void UpdatePage::CloseMessageWindow() { messagePanel_.Close(); }

void UpdatePage::SetLabel(UpdateLabel label, const std::u16string& text) { SetItemText(LabelId(label), text); }

void UpdatePage::SetYourVersionColour(uint32_t colour) {
  yourVersionColour_ = colour;
  // The colour takes effect in OnCtlColor, so both controls must be repainted.
  InvalidateRect(Item(IDC_UPD_YOUR_VERSION_CAPTION), nullptr, TRUE);
  InvalidateRect(Item(IDC_UPD_YOUR_VERSION), nullptr, TRUE);
}

void UpdatePage::SetProgress(int64_t max, int64_t position) {
  // The range goes first, as the bar limits a position to its current range. Values are capped to
  // 32 bits: 3,000,000,000 becomes 2,147,483,647.
  SendMessageW(Item(IDC_UPD_PROGRESS), PBM_SETRANGE32, 0, static_cast<LPARAM>(std::min<int64_t>(max, INT32_MAX)));
  SendMessageW(Item(IDC_UPD_PROGRESS), PBM_SETPOS, static_cast<WPARAM>(std::min<int64_t>(position, INT32_MAX)), 0);
}

ClipboardResult UpdatePage::CopyText(const std::u16string& text) { return vr::win::PutClipboardText(Window(), text); }

}  // namespace vr::options::win
