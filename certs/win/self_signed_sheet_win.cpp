// The "Self Signed" sheet: a tab pager with the pages "Certificate Domain Name",
// " Properties and Certificate Authority ", " Create and Save New Certificate " and
// "Verify Log"; binds their controls to the self-signed presenter.
#include <algorithm>
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include "certs/win/cert_dialogs_ids.h"
#include "certs/win/cert_windows.hpp"
#include "platform/win/ui/hints.hpp"
#include "platform/win/ui/message_box.hpp"
#include "platform/win/win_error.hpp"
#include "platform/win/wstr.hpp"

namespace vr::certs::win {

namespace {

constexpr int kGridRows = 9;  // at least rows 1 to 9 below the header

constexpr char16_t kDomainHint[] =
    u"Server certificate: the full domain name, for example www.harbexserver.local (or localhost).\r\n\r\n"
    u"Certificate authority: a friendly name without dots, for example HarbexServer Internal Self Signed.";
constexpr char16_t kPropertiesHint[] =
    u"Default key: RSA 2048 bits. Default digest: SHA256. Default serial number: random.\r\n"
    u"For a CA certificate, complete all the fields.";
constexpr char16_t kCreateHint[] =
    u"First create the CA certificate (Create CA Cert), then load it above and create the SSL certificate signed by it "
    u"(Create SSl Cert).";

// Runs parallel to kPageCaptions: the position is the tab index, the index into pages_ and the
// argument of ShowPage. Change both arrays together.
const int kPageTemplates[] = {IDD_SS_DOMAIN, IDD_SS_PROPERTIES, IDD_SS_CREATE, IDD_SS_LOG};
const char16_t* const kPageCaptions[] = {u"Certificate Domain Name", u" Properties and Certificate Authority ",
                                         u" Create and Save New Certificate ", u"Verify Log"};

}  // namespace

// One page of the pager. The controls are children of the page, so their clicks and the grid's
// notifications arrive here and are handed on to the sheet, which holds the presenter and the
// grid.
class SelfSignedSheet::Page : public ui::Dialog {
 public:
  Page(SelfSignedSheet& owner, int templateId) : ui::Dialog(templateId), owner_(owner) {}

 protected:
  bool OnButtonClicked(int id) override { return owner_.PageCommand(id); }
  // Enter and Escape must not end a page, or the sheet would lose its controls.
  void OnOK() override {}
  void OnCancel() override {}
  bool OnNotify(const NMHDR& header, LRESULT& result) override {
    if (header.idFrom == IDC_SAN_GRID) return owner_.grid_.HandleNotify(header);
    return false;
  }

 private:
  SelfSignedSheet& owner_;
};

// Only stores its arguments; the pages and the presenter come with OnInit. The log is held by
// reference and the log window by plain pointer, so both must outlive the sheet.
SelfSignedSheet::SelfSignedSheet(TCertLog& log, std::u16string certWorkFolder, std::u16string programFolder,
                                 CertLogWindow* logWindow)
    : ui::Dialog(IDD_SELF_SIGNED),
      log_(log),
      workFolder_(std::move(certWorkFolder)),
      programFolder_(std::move(programFolder)),
      logWindow_(logWindow) {}

// The log must not keep a pointer to verifyLog_, a member of this object. Output goes on to the
// log window, if there is one.
SelfSignedSheet::~SelfSignedSheet() { log_.SetMemos(nullptr, logWindow_ ? &logWindow_->Memo() : nullptr); }

bool SelfSignedSheet::Create(HWND parentSheet) { return CreateModeless(parentSheet); }

// Searches the pages in order and takes the first match, so a control id has to be unique across
// all four templates. Null when no page has it, and before OnInit has built the pages.
HWND SelfSignedSheet::PageItem(int id) const {
  for (const auto& p : pages_)
    if (HWND h = p->Item(id)) return h;
  return nullptr;
}

// The order counts: the pages come first because PageItem searches them, then the controls, the
// grid and the log memo. The presenter follows, and last the default form is written through the
// finished controls.
bool SelfSignedSheet::OnInit() {
  tabs_.Attach(Item(IDC_SS_TABS));
  for (const char16_t* caption : kPageCaptions) tabs_.Add(caption);
  std::vector<HWND> sheets;
  for (int id : kPageTemplates) {
    auto page = std::make_unique<Page>(*this, id);
    page->CreateModeless(Handle());
    sheets.push_back(page->Handle());
    pages_.push_back(std::move(page));
  }
  tabs_.Select(0);
  tabs_.ShowSheet(sheets);

  ui::ComboBox webIp(PageItem(IDC_WEBIP));
  webIp.Add(u"127.0.0.1");
  webIp.Add(u"0.0.0.0");
  SetWindowTextW(PageItem(IDC_WEBIP), L"127.0.0.1");
  SetWindowTextW(PageItem(IDC_DOMAIN_INFO), vr::win::WP(kDomainHint));
  SetWindowTextW(PageItem(IDC_PROPS_HINT), vr::win::WP(kPropertiesHint));
  SetWindowTextW(PageItem(IDC_CREATE_HINT), vr::win::WP(kCreateHint));
  // Three characters at most, so the field can't hold more than 999.
  SendMessageW(PageItem(IDC_VALIDITY), EM_LIMITTEXT, 3, 0);
  // Lifts the default length limit of the edit control, which would otherwise cut a long log
  // short.
  SendMessageW(PageItem(IDC_VERIFY_LOG), EM_LIMITTEXT, 0, 0);
  // Shows the shield icon only; the message by itself raises no rights.
  for (int id : {IDC_IMPORT_PFX, IDC_MANAGE_LU, IDC_MANAGE_LM}) SendMessageW(PageItem(id), BCM_SETSHIELD, 0, TRUE);
  ui::SetHint(PageItem(IDC_MANAGE_LU), u"Manage the certificates of the local user");
  ui::SetHint(PageItem(IDC_MANAGE_LM), u"Manage the certificates of the local computer");

  grid_.Attach(PageItem(IDC_SAN_GRID));
  grid_.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  RECT r{};
  GetClientRect(grid_.Handle(), &r);
  // Leaves room for the vertical scroll bar, so its appearance doesn't bring a horizontal one. A
  // client width of 400 with a bar of 17 gives a column of 383.
  grid_.InsertColumn(0, u"Domain Name", r.right - r.left - GetSystemMetrics(SM_CXVSCROLL));
  for (int i = 0; i < kGridRows; ++i) grid_.InsertItem(i, u"");
  // The folder of each grid row, not shown in the grid. Its size must follow the row count, since
  // Read indexes it by row.
  gridFolders_.assign(kGridRows, u"");

  verifyLog_.Attach(PageItem(IDC_VERIFY_LOG));
  // The log writes to this page and to the log window; the memo is attached first so that no line
  // is lost.
  log_.SetMemos(&verifyLog_, logWindow_ ? &logWindow_->Memo() : nullptr);
  // From here on PageCommand acts on clicks. Presenter() dereferences this pointer, so it may be
  // used only between here and OnDestroy.
  presenter_ = std::make_unique<TSelfSignedTab>(*this, log_, importer_, workFolder_, programFolder_);

  TSelfSignedForm defaults;
  defaults.LabelOwnCA =
      u"CA Information\r\nFirst load the Certificate Authority to create an SSL Certificate.\r\nDo not forget to enter its Password.";
  Write(defaults);
  return false;
}

// The presenter goes first, while the log still has its memos. Then the log lets go of the page's
// memo, and the memo of its control. Clicks that arrive later find no presenter and are ignored.
void SelfSignedSheet::OnDestroy() {
  presenter_.reset();
  log_.SetMemos(nullptr, logWindow_ ? &logWindow_->Memo() : nullptr);
  verifyLog_.Attach(nullptr);
}

void SelfSignedSheet::SetWebIpAddresses(const std::vector<std::u16string>& addresses) {
  HWND box = PageItem(IDC_WEBIP);
  // Emptying a combo box also clears its edit field, so the text is kept aside and put back after
  // the list is filled. It need not be one of the new addresses.
  const std::u16string text = ui::Control(box).Text();
  ui::ComboBox list(box);
  list.Clear();
  for (const auto& a : addresses) list.Add(a);
  SetWindowTextW(box, vr::win::WP(text));
}

// Serves both callers in code and a click on a tab. After a click the control has already changed
// its selection, so Select repeats the same index and the page switch follows.
void SelfSignedSheet::ShowPage(int index) {
  tabs_.Select(index);
  std::vector<HWND> sheets;
  for (const auto& p : pages_) sheets.push_back(p->Handle());
  tabs_.ShowSheet(sheets);
}

bool SelfSignedSheet::OnNotify(const NMHDR& header, LRESULT& result) {
  if (header.idFrom == IDC_SS_TABS && header.code == TCN_SELCHANGE) {
    ShowPage(tabs_.Selected());
    return true;
  }
  return false;
}

// Maps a button id to the presenter's action; true means handled. The two log buttons go directly
// to the log and its window.
bool SelfSignedSheet::PageCommand(int id) {
  if (!presenter_) return false;
  switch (id) {
    case IDC_CLEAR_DOMAIN: presenter_->ClearDomainClick(); return true;
    case IDC_CLEAR_PROPERTIES: presenter_->ClearPropertiesClick(); return true;
    case IDC_SEL_CA_CERT: presenter_->SelectCACertFileClick(); return true;
    case IDC_SEL_CA_KEY: presenter_->SelectCAPkeyFileClick(); return true;
    case IDC_LOAD_CA: presenter_->doLoadCAClick(); return true;
    case IDC_CLEAR_CA: presenter_->ClearCAClick(); return true;
    case IDC_IMPORT_PFX: presenter_->ImportCertPfxClick(); return true;
    case IDC_MANAGE_LU: presenter_->ManageCertsUserClick(); return true;
    case IDC_MANAGE_LM: presenter_->ManageCertsMachineClick(); return true;
    case IDC_CREATE_CA: presenter_->doSelfSignedClick(); return true;
    case IDC_CREATE_SSL: presenter_->doCASignCertClick(); return true;
    case IDC_CLEAR_LOG: log_.Clear(); return true;
    case IDC_EXTERNAL_LOG:
      // Without a log window the click still counts as handled and does nothing.
      if (logWindow_) logWindow_->ShowLog();
      return true;
    default: return false;
  }
}

namespace {

std::u16string Text(HWND h) { return ui::Control(h).Text(); }

// Needs the ids of a group to be consecutive, starting at first: if the button with the first id
// plus 2 is checked, the result is 2. Gives -1 when none is checked.
int RadioIndex(HWND first, int count) {
  for (int i = 0; i < count; ++i)
    if (SendMessageW(GetDlgItem(GetParent(first), GetDlgCtrlID(first) + i), BM_GETCHECK, 0, 0) == BST_CHECKED) return i;
  return -1;
}

// The reverse of RadioIndex. Each button is set one way or the other, because BM_SETCHECK doesn't
// clear its neighbours; an index of -1 unchecks the whole group.
void SetRadio(HWND first, int count, int index) {
  for (int i = 0; i < count; ++i)
    SendMessageW(GetDlgItem(GetParent(first), GetDlgCtrlID(first) + i), BM_SETCHECK, i == index ? BST_CHECKED : BST_UNCHECKED, 0);
}

}  // namespace

// Takes a snapshot of all the pages, shown or hidden. The counts passed to RadioIndex are the
// group sizes and must agree with the templates and with Write.
TSelfSignedForm SelfSignedSheet::Read() {
  TSelfSignedForm f;
  f.CommonName = Text(PageItem(IDC_CN));
  f.PrivKeyPassword = Text(PageItem(IDC_KEYPW));
  f.PrivKeyCipher = RadioIndex(PageItem(IDC_CIPHER0), 6);
  f.PrivKeyType = RadioIndex(PageItem(IDC_KEYTYPE0), 4);
  f.SerNumType = RadioIndex(PageItem(IDC_SERIAL0), 2);
  f.SignDigest = RadioIndex(PageItem(IDC_DIGEST0), 9);
  f.Country = Text(PageItem(IDC_COUNTRY));
  f.Organization = Text(PageItem(IDC_ORGANIZATION));
  f.OrganizationalUnit = Text(PageItem(IDC_ORG_UNIT));
  f.Address = Text(PageItem(IDC_ADDRESS));
  f.Locality = Text(PageItem(IDC_LOCALITY));
  f.State = Text(PageItem(IDC_STATE));
  f.ContactEmail = Text(PageItem(IDC_EMAIL));
  f.Validity = Text(PageItem(IDC_VALIDITY));
  f.OAuthWebIP = Text(PageItem(IDC_WEBIP));
  f.SanRows.clear();
  // The name comes from the grid, the folder from the parallel list. An edited name therefore
  // keeps the folder of its row.
  for (int i = 0; i < grid_.Count(); ++i) f.SanRows.push_back(TSanRow{grid_.ItemText(i, 0), gridFolders_[static_cast<size_t>(i)]});
  f.CACertFile = Text(PageItem(IDC_CA_CERT));
  f.CAPkeyFile = Text(PageItem(IDC_CA_KEY));
  f.CAPkeyPw = Text(PageItem(IDC_CA_PW));
  f.LabelOwnCA = Text(PageItem(IDC_CA_INFO));
  return f;
}

void SelfSignedSheet::Write(const TSelfSignedForm& f) {
  auto set = [&](int id, const std::u16string& text) {
    // A field that already has the text is left alone, so writing back a form just read doesn't
    // move the caret or cause a repaint.
    if (Text(PageItem(id)) != text) SetWindowTextW(PageItem(id), vr::win::WP(text));
  };
  set(IDC_CN, f.CommonName);
  set(IDC_KEYPW, f.PrivKeyPassword);
  SetRadio(PageItem(IDC_CIPHER0), 6, f.PrivKeyCipher);
  SetRadio(PageItem(IDC_KEYTYPE0), 4, f.PrivKeyType);
  SetRadio(PageItem(IDC_SERIAL0), 2, f.SerNumType);
  SetRadio(PageItem(IDC_DIGEST0), 9, f.SignDigest);
  set(IDC_COUNTRY, f.Country);
  set(IDC_ORGANIZATION, f.Organization);
  set(IDC_ORG_UNIT, f.OrganizationalUnit);
  set(IDC_ADDRESS, f.Address);
  set(IDC_LOCALITY, f.Locality);
  set(IDC_STATE, f.State);
  set(IDC_EMAIL, f.ContactEmail);
  set(IDC_VALIDITY, f.Validity);
  set(IDC_WEBIP, f.OAuthWebIP);
  // As many rows as the form has (the options window gives the stored names and ten more).
  const int rows = std::max(static_cast<int>(f.SanRows.size()), kGridRows);
  while (grid_.Count() < rows) grid_.InsertItem(grid_.Count(), u"");
  while (grid_.Count() > rows) grid_.Delete(grid_.Count() - 1);
  // The grid and the folder list change size together. A form with 12 names gives 12 rows; one
  // with 3 gives 9, the last 6 blank.
  gridFolders_.resize(static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    // Rows past the end of the form get an empty entry, which clears names and folders left from a
    // longer form.
    const TSanRow row = static_cast<size_t>(i) < f.SanRows.size() ? f.SanRows[static_cast<size_t>(i)] : TSanRow{};
    if (grid_.ItemText(i, 0) != row.Name) grid_.SetItemText(i, 0, row.Name);
    gridFolders_[static_cast<size_t>(i)] = row.Folder;
  }
  set(IDC_CA_CERT, f.CACertFile);
  set(IDC_CA_KEY, f.CAPkeyFile);
  set(IDC_CA_PW, f.CAPkeyPw);
  set(IDC_CA_INFO, f.LabelOwnCA);
}

void SelfSignedSheet::Information(const std::u16string& text) { ui::ShowMessage(Handle(), text, ui::MessageKind::Information); }

bool SelfSignedSheet::AskPassword(const std::u16string& caption, const std::u16string& prompt, std::u16string& value) {
  // The namespace is needed: the bare name would find this member instead of the free function.
  return win::AskPassword(Handle(), caption, prompt, value);
}

bool SelfSignedSheet::OpenFileName(const std::u16string& folder, const std::u16string& filter, std::u16string& fileName) {
  std::u16string start = folder;
  if (!start.empty() && start.back() != u'\\' && start.back() != u'/') {
    const DWORD attributes = GetFileAttributesW(vr::win::WP(start));
    // The closing separator tells PromptForFile that this is a folder. Without it, "C:\data\certs"
    // would open "C:\data" with "certs" as the proposed file. A path that isn't an existing folder
    // stays as it is, so its last part is proposed as the name.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) start += u'\\';
  }
  // Replaces what the caller passed in, even if the prompt is then cancelled; only a result of
  // true makes fileName a chosen file.
  fileName = start;
  return PromptForFile(Handle(), false, u"Select Certificate File", filter, u"", fileName);
}

std::u16string SelfSignedSheet::OpenConsole(const std::u16string& name) {
  const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(Handle(), L"open", vr::win::WP(name), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecute reports success with a value above 32. An empty string means the console was
  // opened, otherwise the text is the system's message.
  if (result > 32) return {};
  return vr::win::SystemErrorMessage(GetLastError());
}

}  // namespace vr::certs::win
