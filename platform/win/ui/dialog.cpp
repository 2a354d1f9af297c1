/*
 * Creates a dialog from a resource or in-memory template and routes its messages to virtual
 * handlers. DoModal and CreateModeless pass `this` as the creation parameter; Procedure stores it
 * in DWLP_USER at WM_INITDIALOG, and later messages find the object there and go on to Dispatch.
 * End picks EndDialog or DestroyWindow by `modal_`, so that flag is set before the window exists.
 */
#include "platform/win/ui/dialog.hpp"

#include "platform/win/ui/dpi.hpp"

namespace vr::ui {

// Clearing DWLP_USER first makes Procedure ignore the messages DestroyWindow sends; the derived
// part is already gone here, so OnDestroy does not run on this path.
Dialog::~Dialog() {
  if (hwnd_ && !modal_) {
    SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
    DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }
}

INT_PTR Dialog::DoModal(HWND owner) {
  modal_ = true;
  HINSTANCE module = GetModuleHandleW(nullptr);
  const LPARAM self = reinterpret_cast<LPARAM>(this);
  const INT_PTR r =
      memoryTemplate_.empty()
          ? DialogBoxParamW(module, MAKEINTRESOURCEW(templateId_), owner, Procedure, self)
          : DialogBoxIndirectParamW(module, reinterpret_cast<const DLGTEMPLATE*>(memoryTemplate_.data()), owner,
                                    Procedure, self);
  modal_ = false;
  hwnd_ = nullptr;
  return r;
}

bool Dialog::CreateModeless(HWND parent) {
  modal_ = false;
  HINSTANCE module = GetModuleHandleW(nullptr);
  const LPARAM self = reinterpret_cast<LPARAM>(this);
  HWND h = memoryTemplate_.empty()
               ? CreateDialogParamW(module, MAKEINTRESOURCEW(templateId_), parent, Procedure, self)
               : CreateDialogIndirectParamW(module, reinterpret_cast<const DLGTEMPLATE*>(memoryTemplate_.data()),
                                            parent, Procedure, self);
  if (!h) return false;
  if (!(GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) EnableKeyboardNavigation(h);
  return true;
}

// A modeless window is gone when DestroyWindow returns, with `hwnd_` reset at WM_NCDESTROY, so a
// second call does nothing. EndDialog only marks a modal dialog to close once the running handler
// has returned.
void Dialog::End(INT_PTR result) {
  if (!hwnd_) return;
  if (modal_) EndDialog(hwnd_, result);
  else DestroyWindow(hwnd_);
}

void Dialog::SetBackground(int32_t color) {
  background_ = color;
  if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
}

// A null brush leaves the system's colours, as for edits and list boxes. A read-only or disabled
// edit sends WM_CTLCOLORSTATIC instead, so it does take the background.
HBRUSH Dialog::OnCtlColor(UINT msg, HDC dc, HWND control) {
  if (background_ == clDefault || background_ == clNone) return nullptr;
  if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) return nullptr;
  SetBkColor(dc, ResolveColor(background_));
  if (msg != WM_CTLCOLORDLG) SetBkMode(dc, TRANSPARENT);
  return ColorBrush(background_);
}

bool Dialog::OnCommand(int id, int code, HWND control) {
  // BN_CLICKED is 0, the code a menu choice carries too, so menu ids also arrive in
  // OnButtonClicked.
  if (code == BN_CLICKED) return OnButtonClicked(id);
  return false;
}

bool Dialog::OnButtonClicked(int id) {
  if (id == IDOK) {
    OnOK();
    return true;
  }
  if (id == IDCANCEL) {
    OnCancel();
    return true;
  }
  return false;
}

INT_PTR CALLBACK Dialog::Procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Dialog* self = nullptr;
  if (msg == WM_INITDIALOG) {
    self = reinterpret_cast<Dialog*>(lp);
    SetWindowLongPtrW(hwnd, DWLP_USER, lp);
    self->hwnd_ = hwnd;
    self->dpi_ = DpiOf(hwnd);
  } else {
    self = reinterpret_cast<Dialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  }
  // Messages that come before WM_INITDIALOG, such as WM_SETFONT, find no object yet and get the
  // default handling.
  if (!self) return FALSE;
  const INT_PTR r = self->Guarded([&] { return self->Dispatch(msg, wp, lp); }, INT_PTR{FALSE});
  // The last message of a window: the link is cut after Dispatch, so the handlers still have
  // `hwnd_` during it.
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, DWLP_USER, 0);
    self->hwnd_ = nullptr;
  }
  return r;
}

INT_PTR Dialog::Dispatch(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      return OnInit() ? TRUE : FALSE;
    case WM_COMMAND:
      return OnCommand(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp)) ? TRUE : FALSE;
    case WM_NOTIFY: {
      LRESULT result = 0;
      if (!OnNotify(*reinterpret_cast<const NMHDR*>(lp), result)) return FALSE;
      // The return value only tells whether the message was handled; the notification's own result
      // travels in DWLP_MSGRESULT.
      SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, result);
      return TRUE;
    }
    case WM_SIZE:
      OnSize(LOWORD(lp), HIWORD(lp));
      return FALSE;
    case WM_DPICHANGED:
      ApplyDpi(LOWORD(wp));
      OnDpiChanged(dpi_);
      return FALSE;  // the system moves and re-scales the dialog
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORDLG:
      // For these messages the dialog manager takes the brush from the return value itself, not
      // from DWLP_MSGRESULT.
      return reinterpret_cast<INT_PTR>(OnCtlColor(msg, reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp)));
    case WM_TIMER:
      OnTimer(wp);
      return TRUE;
    case WM_CLOSE:
      OnCancel();
      return TRUE;
    case WM_DESTROY:
      OnDestroy();
      return FALSE;
  }
  bool handled = false;
  const INT_PTR r = HandleMessage(msg, wp, lp, handled);
  return handled ? r : FALSE;
}

namespace {
void Put(std::vector<WORD>& t, std::u16string_view s) {
  for (char16_t c : s) t.push_back(static_cast<WORD>(c));
  t.push_back(0);
}
}  // namespace

std::vector<WORD> Dialog::MemoryTemplate(DWORD style, DWORD exStyle, short width, short height,
                                         std::u16string_view title, std::u16string_view fontFace, WORD pointSize) {
  // DLGTEMPLATEEX: dlgVer, signature, helpID, exStyle, style, cDlgItems, x, y, cx, cy,
  // menu, class, title, then (DS_SETFONT) pointsize, weight, italic, charset, typeface.
  std::vector<WORD> t;
  // Low word first: 0x80C80000 is stored as 0x0000, 0x80C8.
  auto dword = [&t](DWORD v) {
    t.push_back(LOWORD(v));
    t.push_back(HIWORD(v));
  };
  t.push_back(1);
  t.push_back(0xFFFF);
  dword(0);
  dword(exStyle);
  // The point size, weight, charset and typeface written at the end are read only when DS_SETFONT
  // is set.
  dword(style | DS_SETFONT);
  t.push_back(0);  // no items
  t.push_back(0);
  t.push_back(0);
  t.push_back(static_cast<WORD>(width));
  t.push_back(static_cast<WORD>(height));
  t.push_back(0);  // no menu
  t.push_back(0);  // the dialog class
  Put(t, title);
  t.push_back(pointSize);
  t.push_back(FW_NORMAL);
  // Two byte fields share one word, italic low and charset high: 0 and 1 give 0x0100.
  t.push_back(MAKEWORD(0, DEFAULT_CHARSET));  // italic, charset
  Put(t, fontFace);
  return t;
}

}  // namespace vr::ui
