#include "script/win/prompt_dialog_win.hpp"

#include <vector>

#include "platform/ini.hpp"
#include "platform/win/wstr.hpp"

namespace vr::script::win {

using vr::win::W;
using vr::win::WP;

COLORREF ResolveColor(int32_t color) {
  if (color < 0) return GetSysColor(color & 0xFF);
  return static_cast<COLORREF>(color) & 0x00FFFFFF;
}

namespace {

HFONT MakeFont(const wchar_t* face, int points, bool bold) {
  HDC screen = GetDC(nullptr);
  const int height = -MulDiv(points, GetDeviceCaps(screen, LOGPIXELSY), 72);
  ReleaseDC(nullptr, screen);
  return CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

// The label shows a carriage return as a line break; the static control needs CR LF.
std::wstring LabelText(const std::u16string& prepared) {
  std::wstring out;
  for (size_t i = 0; i < prepared.size(); ++i) {
    out += static_cast<wchar_t>(prepared[i]);
    if (prepared[i] == u'\r' && (i + 1 >= prepared.size() || prepared[i + 1] != u'\n')) out += L'\n';
  }
  return out;
}

// An empty dialog template: the controls are created when the dialog starts.
std::vector<WORD> EmptyTemplate() {
  std::vector<WORD> t(sizeof(DLGTEMPLATE) / sizeof(WORD) + 3, 0);
  auto* d = reinterpret_cast<DLGTEMPLATE*>(t.data());
  d->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  d->cx = 100;
  d->cy = 50;
  return t;  // no menu, default class, empty title
}

}  // namespace

struct TWinPromptDialog::Run {
  TWinPromptDialog* self;
  std::u16string caption, label, value, result;
  HFONT baseFont = nullptr, lookFont = nullptr, editFont = nullptr;
  HBRUSH formBrush = nullptr, editBrush = nullptr;
  ~Run() {
    for (HFONT f : {baseFont, lookFont, editFont})
      if (f) DeleteObject(f);
    for (HBRUSH b : {formBrush, editBrush})
      if (b) DeleteObject(b);
  }
};

TWinPromptDialog::TWinPromptDialog(std::function<std::u16string()> iniPath, std::function<void()> reload)
    : iniPath_(std::move(iniPath)), reload_(std::move(reload)) {}

bool TWinPromptDialog::ShowPromptDialog(const std::u16string& caption, const std::u16string& text,
                                        const std::u16string& name, std::u16string& value) {
  look_.PromptLookName = name;
  {
    MemIniFile ini(iniPath_ ? iniPath_() : std::u16string());
    LoadPromptLook(ini, look_);  // a bad field fails here, before anything is shown
  }
  Run run;
  run.self = this;
  run.caption = caption;
  run.label = PreparePromptText(text);
  run.value = value;
  std::vector<WORD> tpl = EmptyTemplate();
  const INT_PTR r = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<DLGTEMPLATE*>(tpl.data()),
                                            owner_, DialogProc, reinterpret_cast<LPARAM>(&run));
  return FinishPrompt(r == IDOK, run.result, value, reload_);
}

INT_PTR CALLBACK TWinPromptDialog::DialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* run = reinterpret_cast<Run*>(GetWindowLongPtrW(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      run = reinterpret_cast<Run*>(lp);
      SetWindowLongPtrW(dlg, DWLP_USER, lp);
      const TPromptLook& look = run->self->look_;
      SetWindowTextW(dlg, WP(run->caption));
      // The dialog units follow the form's first font, not the look's size.
      run->baseFont = MakeFont(L"MS Sans Serif", 8, false);
      run->lookFont = MakeFont(L"MS Sans Serif", look.PromptFontSize, false);
      run->editFont = MakeFont(L"MS Sans Serif", look.PromptFontSize, true);
      run->formBrush = CreateSolidBrush(ResolveColor(look.PromptFormColor));
      run->editBrush = CreateSolidBrush(ResolveColor(look.PromptEditColor));
      HDC dc = GetDC(dlg);
      HGDIOBJ old = SelectObject(dc, run->baseFont);
      SIZE sz{};
      GetTextExtentPoint32W(dc, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &sz);
      const int w = sz.cx / 52, h = sz.cy;
      // The label's word-wrapped size and the edit box's height at the look's font.
      SelectObject(dc, run->lookFont);
      const std::wstring label = LabelText(run->label);
      RECT lr{0, 0, MulDivRound(270, w, 4), 0};
      DrawTextW(dc, label.empty() ? L" " : label.c_str(), -1, &lr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
      SelectObject(dc, run->editFont);
      TEXTMETRICW tm{};
      GetTextMetricsW(dc, &tm);
      SelectObject(dc, old);
      ReleaseDC(dlg, dc);
      const int editHeight = tm.tmHeight + 8;
      const TPromptLayout l = ComputePromptLayout(w, h, lr.right - lr.left, lr.bottom - lr.top, editHeight);

      HINSTANCE inst = GetModuleHandleW(nullptr);
      auto make = [&](const wchar_t* cls, const wchar_t* text, DWORD style, DWORD ex, const TPromptRect& r, int id,
                      HFONT font) {
        HWND c = CreateWindowExW(ex, cls, text, WS_CHILD | WS_VISIBLE | style, r.Left, r.Top, r.Width, r.Height, dlg,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), inst, nullptr);
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return c;
      };
      make(L"STATIC", label.c_str(), SS_LEFT | SS_NOPREFIX, 0, l.Label, IDC_PROMPT_LABEL, run->lookFont);
      HWND edit = make(L"EDIT", WP(run->value), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, l.Edit,
                       IDC_PROMPT_EDIT, run->editFont);
      SendMessageW(edit, EM_LIMITTEXT, PromptMaxLength, 0);
      make(L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 0, l.OkButton, IDOK, run->baseFont);
      make(L"BUTTON", L"Cancel", WS_TABSTOP | BS_PUSHBUTTON, 0, l.CancelButton, IDCANCEL, run->lookFont);

      // Client size, then the screen centre.
      RECT wr{0, 0, l.ClientWidth, l.ClientHeight};
      AdjustWindowRectEx(&wr, static_cast<DWORD>(GetWindowLongW(dlg, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(GetWindowLongW(dlg, GWL_EXSTYLE)));
      const int ww = wr.right - wr.left, wh = wr.bottom - wr.top;
      SetWindowPos(dlg, nullptr, (GetSystemMetrics(SM_CXSCREEN) - ww) / 2, (GetSystemMetrics(SM_CYSCREEN) - wh) / 2,
                   ww, wh, SWP_NOZORDER);
      // The caret after the last character, nothing selected.
      SetFocus(edit);
      const LRESULT len = SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0);
      SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(len), len);
      return FALSE;
    }
    case WM_CTLCOLORDLG:
      return run ? reinterpret_cast<INT_PTR>(run->formBrush) : FALSE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      if (!run) return FALSE;
      SetTextColor(reinterpret_cast<HDC>(wp), ResolveColor(run->self->look_.PromptFontColor));
      SetBkColor(reinterpret_cast<HDC>(wp), ResolveColor(run->self->look_.PromptFormColor));
      return reinterpret_cast<INT_PTR>(run->formBrush);
    case WM_CTLCOLOREDIT:
      if (!run) return FALSE;
      SetTextColor(reinterpret_cast<HDC>(wp), ResolveColor(run->self->look_.PromptEditFontColor));
      SetBkColor(reinterpret_cast<HDC>(wp), ResolveColor(run->self->look_.PromptEditColor));
      return reinterpret_cast<INT_PTR>(run->editBrush);
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        HWND edit = GetDlgItem(dlg, IDC_PROMPT_EDIT);
        std::wstring t(static_cast<size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
        t.resize(static_cast<size_t>(GetWindowTextW(edit, t.data(), static_cast<int>(t.size()))));
        run->result = vr::win::U(t);
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {  // the Cancel button, Escape and the close box
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace vr::script::win
