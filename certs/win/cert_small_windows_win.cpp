// The DNS challenge dialog, the Certificates Log window, the password prompt, the
// file prompts and the edit-control log memo.
#include <windows.h>
#include <commdlg.h>

#include "certs/win/cert_dialogs_ids.h"
#include "certs/win/cert_windows.hpp"
#include "platform/win/ui/placement.hpp"
#include "platform/win/wstr.hpp"

namespace vr::certs::win {

using vr::win::W;
using vr::win::WP;

// ---------------------------------------------------------------- EditMemo

void EditMemo::AddLine(const std::u16string& line) {
  // Without an attached edit control the line is dropped, so logging before the window exists does
  // no harm.
  if (!edit_) return;
  const int length = GetWindowTextLengthW(edit_);
  // The line break goes before the new line, not after it, so the memo doesn't end in a blank
  // line. In an empty memo, "a" then "b" gives "a\r\nb".
  AppendText(length > 0 ? u"\r\n" + line : line);
}

// An empty selection at the end turns EM_REPLACESEL into an append, which spares reading back and
// setting the whole text. FALSE keeps the insertion out of the undo buffer.
void EditMemo::AppendText(const std::u16string& text) {
  if (!edit_) return;
  const int length = GetWindowTextLengthW(edit_);
  SendMessageW(edit_, EM_SETSEL, length, length);
  SendMessageW(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(WP(text)));
  SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
}

void EditMemo::Clear() {
  if (edit_) SetWindowTextW(edit_, L"");
}

// ---------------------------------------------------------------- password prompt

namespace {

// Carries the text through value: the caller's proposal before DoModal, the typed text after OK.
// Both ways of closing blank the edit control before the dialog ends.
class PasswordDialog : public ui::Dialog {
 public:
  PasswordDialog(std::u16string caption, std::u16string prompt)
      : ui::Dialog(IDD_CERT_PASSWORD), caption_(std::move(caption)), prompt_(std::move(prompt)) {}
  std::u16string value;

 protected:
  bool OnInit() override {
    SetTitle(caption_);
    SetItemText(IDC_PW_PROMPT, prompt_);
    SetItemText(IDC_PW_EDIT, value);
    SetFocus(Item(IDC_PW_EDIT));
    return false;
  }
  void OnOK() override {
    // Read the field before it is blanked; the other order would return an empty password.
    value = ItemText(IDC_PW_EDIT);
    SetItemText(IDC_PW_EDIT, u"");
    End(IDOK);
  }
  void OnCancel() override {
    SetItemText(IDC_PW_EDIT, u"");
    End(IDCANCEL);
  }

 private:
  std::u16string caption_, prompt_;
};

}  // namespace

// On Cancel the caller's value stays as it was. The dialog's own copy is overwritten with zeros
// before it goes out of scope.
bool AskPassword(HWND owner, const std::u16string& caption, const std::u16string& prompt, std::u16string& value) {
  PasswordDialog dialog(caption, prompt);
  dialog.value = value;
  const bool ok = dialog.DoModal(owner) == IDOK;
  if (ok) value = dialog.value;
  std::fill(dialog.value.begin(), dialog.value.end(), u'\0');
  return ok;
}

// ---------------------------------------------------------------- file prompts

bool PromptForFile(HWND owner, bool save, const std::u16string& title, const std::u16string& filter,
                   const std::u16string& defaultExt, std::u16string& fileName) {
  // The common dialog wants its filter as zero-separated strings closed by an extra zero, so each
  // bar becomes a zero: "PEM|*.pem" turns into "PEM", "*.pem" and the end mark.
  std::wstring filterW = W(filter);
  for (wchar_t& c : filterW)
    if (c == L'|') c = L'\0';
  filterW.push_back(L'\0');
  filterW.push_back(L'\0');
  // A proposed folder (ending in a separator) is where the prompt starts; a proposed path
  // gives both; a plain name is a file of the current directory (not of the folder the prompt
  // last showed).
  std::wstring folder, name = W(fileName);
  // For "C:\certs\a.pfx" the last separator is at 8, giving folder "C:\certs" and name "a.pfx".
  // "C:\certs\" gives the same folder and an empty name.
  const size_t slash = name.find_last_of(L"\\/");
  if (slash != std::wstring::npos) {
    folder = name.substr(0, slash);
    name = name.substr(slash + 1);
  } else {
    wchar_t current[MAX_PATH] = {};
    // When the buffer is too short the call returns the size it needs, hence the upper check. The
    // folder then stays empty and the system picks the starting place.
    const DWORD n = GetCurrentDirectoryW(MAX_PATH, current);
    if (n > 0 && n < MAX_PATH) folder = current;
  }
  std::vector<wchar_t> buffer(32768, L'\0');
  // The buffer is both the proposal and the place for the answer. Copying at most size minus one
  // characters keeps a closing zero.
  name.copy(buffer.data(), std::min(name.size(), buffer.size() - 1));
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filterW.c_str();
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  const std::wstring titleW = W(title), extW = W(defaultExt);
  ofn.lpstrTitle = titleW.empty() ? nullptr : titleW.c_str();
  ofn.lpstrDefExt = extW.empty() ? nullptr : extW.c_str();
  // Saving asks before an existing file is replaced; opening accepts only a file that exists.
  ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
  // Cancel and a failure of the prompt both end here, with fileName still holding the proposal.
  if (!(save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn))) return false;
  fileName = vr::win::U(buffer.data());
  return true;
}

// ---------------------------------------------------------------- DNS challenge dialog

DnsChallengeDialog::DnsChallengeDialog(TDnsChallengeText text) : ui::Dialog(IDD_DNS_CHALLENGE), text_(std::move(text)) {}

bool DnsChallengeDialog::OnInit() {
  SetItemText(IDC_DNS_ENTRY, text_.Entry);
  SetItemText(IDC_DNS_VALUE, text_.Value);
  SetItemText(IDC_DNS_ZONE, text_.Zone);
  return true;
}

bool DnsChallengeDialog::Execute(HWND owner, const TDnsChallengeText& text) {
  DnsChallengeDialog dialog(text);
  return dialog.DoModal(owner) == IDOK;
}

// ---------------------------------------------------------------- Certificates Log window

CertLogWindow::CertLogWindow() : ui::Dialog(IDD_CERT_LOG) {}

// Must run before ShowLog. Until then the memo has no control, and lines sent to it are dropped.
bool CertLogWindow::Create(HWND owner) { return CreateModeless(owner); }

bool CertLogWindow::OnInit() {
  memo_.Attach(Item(IDC_CERT_LOG_MEMO));
  SendMessageW(Item(IDC_CERT_LOG_MEMO), EM_LIMITTEXT, 0, 0);  // no 32 K limit
  // The size is given in unscaled units and goes through Scale. GetWindow yields null when the
  // window was created without an owner.
  ui::PlaceCentred(Handle(), Scale(799), Scale(442), GetWindow(Handle(), GW_OWNER));
  return false;
}

void CertLogWindow::ShowLog() {
  ShowWindow(Handle(), SW_SHOWNORMAL);
  SetForegroundWindow(Handle());
  // The caret after the last line, nothing selected.
  HWND edit = Item(IDC_CERT_LOG_MEMO);
  const int length = GetWindowTextLengthW(edit);
  SendMessageW(edit, EM_SETSEL, length, length);
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

// Hiding instead of destroying keeps the edit control alive, so the log goes on filling while the
// window is closed and ShowLog can bring it back.
void CertLogWindow::OnCancel() { ShowWindow(Handle(), SW_HIDE); }

void CertLogWindow::OnSize(int width, int height) { MoveWindow(Item(IDC_CERT_LOG_MEMO), 0, 0, width, height, TRUE); }

}  // namespace vr::certs::win
