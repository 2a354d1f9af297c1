/*
 * Asks the user for one line of text in a modal dialog and passes the outcome to FinishPrompt.
 * ShowPromptDialog loads the look from the .ini file into look_, then runs a PromptForm that
 * refers to that same look while it is open. The form measures its label and edit font first,
 * takes the rectangles from ComputePromptLayout, and only then creates the controls and gives
 * itself its final size. OnOK stores the typed text in the form, where the caller reads it after
 * DoModal has returned.
 */
#include "script/win/prompt_dialog_win.hpp"

#include <vector>

#include "platform/exceptions.hpp"
#include "platform/ini.hpp"
#include "platform/win/ui/colors.hpp"
#include "platform/win/ui/controls.hpp"
#include "platform/win/ui/dialog.hpp"
#include "platform/win/ui/fonts.hpp"
#include "platform/win/ui/placement.hpp"
#include "platform/win/win_error.hpp"
#include "platform/win/wstr.hpp"

namespace vr::script::win {

namespace {

// The label shows a carriage return as a line break; the static control needs CR LF.
std::wstring LabelText(const std::u16string& prepared) {
  // "a\rb" becomes "a\r\nb"; an existing "\r\n" is not doubled, and a carriage return at the very
  // end gets its line feed too.
  std::wstring out;
  for (size_t i = 0; i < prepared.size(); ++i) {
    out += static_cast<wchar_t>(prepared[i]);
    if (prepared[i] == u'\r' && (i + 1 >= prepared.size() || prepared[i + 1] != u'\n')) out += L'\n';
  }
  return out;
}

// The dialog, built at run time in the look of the prompt variable's name.
class PromptForm : public ui::Dialog {
 public:
  // The 100 by 50 of the template is provisional: OnInit sets the real client size once the label
  // is measured. `look` is kept by reference and must outlive the form.
  PromptForm(const TPromptLook& look, std::u16string caption, std::u16string label, std::u16string value)
      : ui::Dialog(MemoryTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 100, 50, caption,
                                  u"MS Sans Serif", 8)),
        look_(look),
        label_(std::move(label)),
        value_(std::move(value)) {}
  const std::u16string& Result() const { return result_; }

 protected:
  bool OnInit() override {
    // The dialog units follow the form's first font, not the look's size.
    const ui::FontSpec base = ui::PointFont(L"MS Sans Serif", 8);
    const ui::FontSpec lookFont = ui::PointFont(L"MS Sans Serif", look_.PromptFontSize);
    const ui::FontSpec editFont = ui::PointFont(L"MS Sans Serif", look_.PromptFontSize, true);
    const SIZE avg = ui::AverageCharSize(FontAt(base));
    // The label's word-wrapped size and the edit box's height at the look's font.
    const std::wstring label = LabelText(label_);
    HDC dc = GetDC(Handle());
    HGDIOBJ old = SelectObject(dc, FontAt(lookFont));
    // The wrapping width is 270 horizontal dialog units, a unit being a quarter of the average
    // character width: at avg.cx 6 that is 270 * 6 / 4 = 405 pixels.
    RECT lr{0, 0, MulDivRound(270, avg.cx, 4), 0};
    // DT_CALCRECT draws nothing and only adjusts `lr`. An empty label is measured as a space, so
    // it still takes up one line.
    DrawTextW(dc, label.empty() ? L" " : label.c_str(), -1, &lr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, FontAt(editFont));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // The DC gets its own font back before release, so none of ours stays selected in it.
    SelectObject(dc, old);
    ReleaseDC(Handle(), dc);
    const TPromptLayout l = ComputePromptLayout(avg.cx, avg.cy, lr.right - lr.left, lr.bottom - lr.top,
                                                tm.tmHeight + Scale(8));

    // Creates a child control at a computed rectangle and gives it its font. The order of the
    // calls is the Tab order: edit box, OK, Cancel.
    auto make = [&](const wchar_t* cls, const std::wstring& text, DWORD style, DWORD ex, const TPromptRect& r, int id,
                    const ui::FontSpec& font) {
      HWND c = CreateWindowExW(ex, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, r.Left, r.Top, r.Width, r.Height,
                               Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                               nullptr);
      SetControlFont(c, font);
      return c;
    };
    make(L"STATIC", label, SS_LEFT | SS_NOPREFIX, 0, l.Label, IDC_PROMPT_LABEL, lookFont);
    edit_.Attach(make(L"EDIT", vr::win::W(value_), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, l.Edit,
                      IDC_PROMPT_EDIT, editFont));
    edit_.SetLimit(PromptMaxLength);
    make(L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 0, l.OkButton, IDOK, lookFont);
    make(L"BUTTON", L"Cancel", WS_TABSTOP | BS_PUSHBUTTON, 0, l.CancelButton, IDCANCEL, lookFont);
    // Client size, then the centre of the screen (the monitor of the cursor).
    ui::PlaceCentred(Handle(), l.ClientWidth, l.ClientHeight);
    // The caret after the last character, nothing selected.
    edit_.Focus();
    edit_.CaretToEnd();
    // As the answer to WM_INITDIALOG, false keeps the focus set above; true would let the system
    // choose the control.
    return false;
  }
  void OnOK() override {
    // Read while the edit control still exists. After a Cancel result_ stays empty.
    result_ = edit_.Text();
    End(IDOK);
  }
  HBRUSH OnCtlColor(UINT msg, HDC dc, HWND control) override {
    // Only the edit box has colours of its own; the other controls and the form share one pair.
    // The text background and the returned brush use the same colour, or the text would stand in
    // differently coloured boxes.
    const bool edit = msg == WM_CTLCOLOREDIT;
    SetTextColor(dc, ui::ResolveColor(edit ? look_.PromptEditFontColor : look_.PromptFontColor));
    SetBkColor(dc, ui::ResolveColor(edit ? look_.PromptEditColor : look_.PromptFormColor));
    return ui::ColorBrush(edit ? look_.PromptEditColor : look_.PromptFormColor);
  }

 private:
  const TPromptLook& look_;
  std::u16string label_, value_, result_;
  ui::Edit edit_;
};

}  // namespace

TWinPromptDialog::TWinPromptDialog(std::function<std::u16string()> iniPath, std::function<void()> reload)
    : iniPath_(std::move(iniPath)), reload_(std::move(reload)) {}

bool TWinPromptDialog::ShowPromptDialog(const std::u16string& caption, const std::u16string& text,
                                        const std::u16string& name, std::u16string& value) {
  look_.PromptLookName = name;
  {
    // The inner block ends the life of the .ini object before the dialog opens. Without an
    // iniPath_ function the path is empty.
    MemIniFile ini(iniPath_ ? iniPath_() : std::u16string());
    LoadPromptLook(ini, look_);  // a bad field fails here, before anything is shown
  }
  PromptForm form(look_, caption, PreparePromptText(text), value);
  const INT_PTR r = form.DoModal(owner_);
  if (r == -1) {
    // Taken before the message is built, since later system calls could overwrite the error code.
    const DWORD error = GetLastError();
    throw vr::EOSError(u"The prompt dialog could not be created: " + vr::win::SystemErrorMessage(error));
  }
  // Both OK and Cancel end here; reload_ is handed on, not called directly.
  return FinishPrompt(r == IDOK, form.Result(), value, reload_);
}

}  // namespace vr::script::win
