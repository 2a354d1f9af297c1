/*
 * Connects the update component's events to the options window, so that the component runs the
 * check and download while the view shows messages, labels, progress and questions. Answers travel
 * back through the handlers' reference parameters, such as the permission to update or overwrite.
 * The digest copy works apart from these events and needs only the view.
 */
#include "options/update_tab.hpp"

namespace vr::options {

// Cuts after the last backslash, slash or colon, so "C:setup.exe" gives "setup.exe"; a path ending
// in a separator gives an empty text.
std::u16string FileNameOnly(const std::u16string& path) {
  size_t p = path.find_last_of(u"\\/:");
  return p == std::u16string::npos ? path : path.substr(p + 1);
}

// The handlers keep a plain pointer to the view, so the view must outlive every event the
// component can still raise.
void BindUpdateTab(TNewUpdate& u, IUpdateTabView& view) {
  IUpdateTabView* v = &view;
  u.OnBeforeGetInfo = [v](TNewUpdate&) { v->ShowMessageWindow(u"Checking for an update"); };
  u.OnAfterGetInfo = [v](TNewUpdate& n) {
    std::u16string fileVersion = v->FileVersion();
    n.ProductInfo.Version = fileVersion;
    v->SetLabel(UpdateLabel::ProductName, n.ProductName());
    v->SetLabel(UpdateLabel::Author, n.Author());
    v->SetLabel(UpdateLabel::Email, n.EMail());
    v->SetLabel(UpdateLabel::SiteWeb, n.SiteWeb());
    v->SetLabel(UpdateLabel::YourVersion, fileVersion);
    v->SetLabel(UpdateLabel::WebVersion, n.ProductVersion());
    v->SetLabel(UpdateLabel::Control, n.Control());
    // Plain text inequality, not a version order: "1.0" against "1.0.0" shows red, and so does a
    // local version newer than the one on the web.
    v->SetYourVersionColour(n.ProductVersion() != fileVersion ? kClRed : kClGreen);
    v->CloseMessageWindow();
  };
  u.OnNoUpdateFound = [v](TNewUpdate&) { v->Information(u"There is no update available!"); };
  u.OnDownloadError = [v](TNewUpdate&) { v->Error(u"Unable to download data from the web!"); };
  u.OnUpdateAvailable = [v](TNewUpdate&, const std::u16string& actual, const std::u16string& latest, bool& can) {
    can = v->WarningYesNo(u"Your Current Version: " + actual + u"\r\nLatest Version Available: " + latest +
                          u"\r\nThis Version is Available on the author's website.\r\n"
                          u"Do you want to Update your Application Now?");
  };
  u.OnBeforeShowInfo = [v](TNewUpdate&, bool& show, bool&) {
    show = v->ConfirmYesNo(u"Would you like to read the information file?");
  };
  u.OnGetClientFileName = [v](TNewUpdate&, std::u16string& name) {
    v->Information(u"Update will be downloaded to " + name);
  };
  // The name also comes by reference but stays unchanged; only the overwrite answer goes back.
  u.OnClientFileExists = [v](TNewUpdate&, std::u16string& name, bool& overwrite) {
    overwrite = v->ConfirmYesNo(u"File " + name + u" already exists. Do you want to overwrite it?");
  };
  u.OnBeforeDownload = [v](TNewUpdate&, const std::u16string& name) {
    v->SetLabel(UpdateLabel::File, u"Downloading file " + FileNameOnly(name));
  };
  u.OnDownload = [v](TNewUpdate&, int64_t total, int64_t done) { v->SetProgress(total, done); };
  u.OnAfterDownload = [v](TNewUpdate&, const std::u16string&) { v->Information(u"Update has been downloaded."); };
}

void CopyControlText(IUpdateTabView& view, const std::u16string& controlText) {
  // A filled result is the failure, so the return keeps the success message from following the
  // error.
  if (auto failed = view.CopyText(controlText)) {
    view.Error(CopyFailedText(u"The SHA256 could not be copied to the clipboard.", *failed));
    return;
  }
  view.Information(u"Copy SHA256 to the Clipboard " + controlText);
}

}  // namespace vr::options
