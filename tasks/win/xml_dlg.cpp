// The task XML window over its logic (tasks/xml_dlg.hpp).
#include "tasks/win/xml_dlg.hpp"

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>

#include "platform/win/clipboard_win.hpp"
#include "platform/win/ui/colors.hpp"
#include "tasks/win/task_account.hpp"
#include "tasks/win/task_dialog_win.hpp"
#include "tasks/win/xml_dlg_ids.h"
#include "tasks/xml_dlg.hpp"

namespace vr::tasks::win {

namespace {

// The edit control breaks lines at CR LF, so a lone LF gets a CR before it and an existing pair
// stays as it is: "a\nb\r\nc" becomes "a\r\nb\r\nc".
std::u16string WithCrLf(const std::u16string& text) {
  std::u16string r;
  r.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) r += u'\r';
    r += text[i];
  }
  return r;
}

// The XML editor takes the Tab key (an indent) instead of moving the focus on.
LRESULT CALLBACK XmlEditProc(HWND edit, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  if (msg == WM_GETDLGCODE) return DefSubclassProc(edit, msg, wp, lp) | DLGC_WANTTAB;
  // WM_NCDESTROY is the last message a window gets, so the subclass is taken off here, with the
  // same procedure and id 1 it was installed with. The message still goes on to the default
  // handling.
  if (msg == WM_NCDESTROY) RemoveWindowSubclass(edit, &XmlEditProc, 1);
  return DefSubclassProc(edit, msg, wp, lp);
}

class TfrmXmlDlg : public TaskDialog, public XmlDlgView {
 public:
  // The presenter reads the task's XML while it is constructed and may already report an error
  // through this view, before the window exists. The tick count becomes the number in the name
  // proposed for an import.
  TfrmXmlDlg(TTaskScheduler& scheduler, TTaskItem* task)
      : TaskDialog(IDD_XML_DLG), p_(scheduler, task, *this, GetTickCount()) {}
  bool ReadFailed() const { return p_.ReadFailed(); }

  void SetClipboardText(const std::u16string& text) override {
    if (auto failed = vr::win::PutClipboardText(Handle(), text)) throw ETaskDialogError(failed->message);
  }
  // Windows offers CF_TEXT for Unicode text too, by conversion, so this one format covers both.
  bool ClipboardHasText() override { return IsClipboardFormatAvailable(CF_TEXT) != FALSE; }
  std::u16string OpenFileName() override { return FileDialog(false); }
  std::u16string SaveFileName() override { return FileDialog(true); }
  bool EditAccount(std::u16string& user, std::u16string& password, bool isGroup) override {
    return win::EditAccount(user, password, isGroup);
  }
  std::u16string CurrentUserName() override {
    wchar_t name[261] = {};
    DWORD size = 261;
    if (!GetUserNameW(name, &size)) return {};
    return std::u16string(name, name + wcslen(name));
  }
  void FocusTaskName() override { SetFocus(Item(IDC_XD_NAME)); }
  void FocusXml() override { SetFocus(Item(IDC_XD_XML)); }

 protected:
  bool OnOpen() override {
    const XmlDlgForm& f = p_.form;
    SetWindowTextW(Handle(), std::wstring(f.caption.begin(), f.caption.end()).c_str());
    // Load and Import belong to import mode, Save to the view of an existing task; Copy stays in
    // both.
    Show(IDC_XD_IMPORT, f.importMode);
    Show(IDC_XD_LOAD, f.importMode);
    Show(IDC_XD_SAVE, !f.importMode);
    SetText(IDC_XD_NAME, f.taskName);
    SetText(IDC_XD_XML, WithCrLf(f.xml));
    SetControlFont(Item(IDC_XD_NAME_LABEL), vr::ui::PointFont(L"MS Shell Dlg", 8, true));
    SetControlFont(Item(IDC_XD_XML_LABEL), vr::ui::PointFont(L"MS Shell Dlg", 8, true));
    SetControlFont(Item(IDC_XD_XML), vr::ui::FixedPitchFont(L"Courier New", 9));
    // Without this the edit control stops typing and pasting at its default limit of about 32K
    // characters, which a long definition can exceed.
    SendDlgItemMessageW(Handle(), IDC_XD_XML, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
    SetWindowSubclass(Item(IDC_XD_XML), &XmlEditProc, 1, 0);
    SetBackground(vr::ui::clMoneyGreen);
    RECT r;
    GetWindowRect(Handle(), &r);
    // The size the dialog opens with becomes the smallest the user can drag it to.
    minSize_ = {r.right - r.left, r.bottom - r.top};
    Layout();
    return true;
  }
  bool OnControl(int id, int code, HWND) override {
    if (code != BN_CLICKED) return false;
    // The presenter works on the form, not on the controls, so the user's edits must be copied
    // there before it runs.
    Collect();
    switch (id) {
      case IDC_XD_COPY: p_.CopyToClipboard(); return true;
      case IDC_XD_LOAD:
        p_.LoadFile();
        // After a cancelled or failed load the form still holds the text just collected, so the
        // editor gets its own text back.
        SetText(IDC_XD_XML, WithCrLf(p_.form.xml));
        return true;
      case IDC_XD_SAVE: p_.SaveFile(); return true;
      case IDC_XD_IMPORT:
        // A refused import leaves the window open with the input in place.
        if (p_.Import()) End(IDOK);
        return true;
      default: return false;
    }
  }
  void OnOK() override {}  // Enter in the editor is a line break, not OK
  HBRUSH OnCtlColor(UINT msg, HDC dc, HWND control) override {
    HBRUSH brush = Dialog::OnCtlColor(msg, dc, control);
    int id = GetDlgCtrlID(control);
    if (msg == WM_CTLCOLORSTATIC && (id == IDC_XD_NAME_LABEL || id == IDC_XD_XML_LABEL))
      SetTextColor(dc, vr::ui::ResolveColor(id == IDC_XD_NAME_LABEL ? int32_t{0x000080} /* maroon */ : vr::ui::clPurple));
    return brush;
  }
  void OnSize(int, int) override { Layout(); }
  INT_PTR HandleMessage(UINT msg, WPARAM, LPARAM lp, bool& handled) override {
    // This message also arrives while the window is being created, before OnOpen has measured it;
    // until then minSize_ is zero and the default applies.
    if (msg != WM_GETMINMAXINFO || !minSize_.x) return 0;
    reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = minSize_;
    handled = true;
    return 0;
  }

 private:
  void Collect() {
    p_.form.taskName = Text(IDC_XD_NAME);
    p_.form.xml = Text(IDC_XD_XML);
  }
  // Dialog units to pixels of this dialog.
  int X(int du) const {
    RECT r{0, 0, du, 0};
    MapDialogRect(Handle(), &r);
    return r.right;
  }
  int Y(int du) const {
    RECT r{0, 0, 0, du};
    MapDialogRect(Handle(), &r);
    return r.bottom;
  }
  void Place(int id, int x, int y, int w, int h) { MoveWindow(Item(id), x, y, w, h, TRUE); }
  // Works from the bottom up; the editor takes what is left. In dialog units, a client height of
  // 200 puts the buttons at 179 to 193, the hint at 158 to 174 and the editor at 37 to 153.
  void Layout() {
    // A size message can come before the controls exist.
    if (!Item(IDC_XD_XML)) return;
    RECT c;
    GetClientRect(Handle(), &c);
    int m = X(7), w = c.right - 2 * m, bh = Y(14), bottom = c.bottom - Y(7);
    Place(IDC_XD_NAME, X(60), Y(7), c.right - X(60) - m, Y(13));
    Place(IDC_XD_HINT, m, bottom - bh - Y(21), w, Y(16));
    Place(IDC_XD_XML, m, Y(37), w, bottom - bh - Y(26) - Y(37));
    int x = m;
    for (int id : {IDC_XD_COPY, IDC_XD_LOAD, IDC_XD_SAVE, IDC_XD_IMPORT}) {
      // The style bit is read because IsWindowVisible would also say no while the dialog itself is
      // hidden. Skipped buttons leave no gap in the row.
      if (!(GetWindowLongW(Item(id), GWL_STYLE) & WS_VISIBLE)) continue;
      int bw = id == IDC_XD_LOAD || id == IDC_XD_SAVE ? X(56) : X(70);
      Place(id, x, bottom - bh, bw, bh);
      x += bw + X(4);
    }
    Place(IDCANCEL, c.right - m - X(46), bottom - bh, X(46), bh);
    InvalidateRect(Handle(), nullptr, TRUE);
  }
  std::u16string FileDialog(bool save) {
    wchar_t file[MAX_PATH] = {};
    OPENFILENAMEW o{};
    o.lStructSize = sizeof o;
    o.hwndOwner = Handle();
    o.lpstrFile = file;
    o.nMaxFile = MAX_PATH;
    if (save) {
      // The filter is a list of label and pattern pairs, each ended by a null; the literal's own
      // terminator supplies the second null that ends the list.
      o.lpstrFilter = L"Fichiers XML (*.xml)\0*.xml\0";
      o.lpstrTitle = L"Enregistrer le presse-papiers";
      o.lpstrDefExt = L"xml";
      o.Flags = OFN_OVERWRITEPROMPT | OFN_EXPLORER | OFN_HIDEREADONLY;
      // Cancelling gives an empty name, which the presenter takes as "do nothing".
      if (!GetSaveFileNameW(&o)) return {};
    } else {
      o.lpstrFilter = L"Fichiers XML (*.xml)\0*.xml\0Tous les fichiers (*.*)\0*.*\0";
      o.lpstrTitle = L"S\u00e9lectionnez un fichier XML \u00e0 copier";
      o.Flags = OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_HIDEREADONLY;
      if (!GetOpenFileNameW(&o)) return {};
    }
    return std::u16string(file, file + wcslen(file));
  }

  XmlDlgPresenter p_;
  POINT minSize_{0, 0};
};

}  // namespace

bool ShowTaskXml(TTaskScheduler& scheduler, TTaskItem* task) {
  TfrmXmlDlg w(scheduler, task);
  // The presenter has already shown the error, so the window is not opened at all.
  if (w.ReadFailed()) return false;
  return w.Run() == IDOK;
}

}  // namespace vr::tasks::win
