/*
 * Shows message boxes and task dialogs and, once a message font size is set, restyles a message
 * box as it opens. ShowMessage and AskYesNo go through ProgramMessageBox, which puts a hook on its
 * thread; BoxHook catches the box's WM_INITDIALOG, removes the hook and has ApplyMessageFont set
 * the font and grow the box before it is shown. Hook and text pass through thread-local pointers
 * that serve a single MessageBoxW call. ShowTaskDialog tries the system's task dialog first and
 * falls back to ShowMessage when the function is absent or fails.
 */
#include "platform/win/ui/message_box.hpp"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "platform/win/ui/dpi.hpp"
#include "platform/win/ui/fonts.hpp"

#include "platform/win/wstr.hpp"

namespace vr::ui {

using vr::win::W;

namespace {
UINT IconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::Information: return MB_ICONINFORMATION;
    case MessageKind::Warning: return MB_ICONWARNING;
    case MessageKind::Error: return MB_ICONERROR;
    case MessageKind::Confirmation: return MB_ICONQUESTION;
    case MessageKind::Plain: break;
  }
  return 0;
}

// Task dialogs have no stock question icon, so a confirmation goes without one here, unlike in
// IconOf.
PCWSTR TaskIconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::Information: return TD_INFORMATION_ICON;
    case MessageKind::Warning: return TD_WARNING_ICON;
    case MessageKind::Error: return TD_ERROR_ICON;
    case MessageKind::Confirmation:
    case MessageKind::Plain: break;
  }
  return nullptr;
}
}  // namespace

namespace {

int g_messageFontSize = 0;
// The hook of the box being shown on this thread, and its text.
thread_local HHOOK t_boxHook = nullptr;
// Points at a local string of ProgramMessageBox, so it may be read only while that call is
// running.
thread_local const std::wstring* t_boxText = nullptr;

// The static control that shows the box's text (not its icon).
HWND BoxTextControl(HWND box) {
  HWND found = nullptr;
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t cls[16] = {};
    GetClassNameW(c, cls, 16);
    if (_wcsicmp(cls, L"Static") != 0) continue;
    // The icon is a Static control too; its type bits tell it from the text.
    if ((GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) continue;
    if (GetWindowTextLengthW(c) > 0) found = c;
  }
  return found;
}

// The box's text and buttons in the program's message font. The text's place grows by what
// the text needs more, the buttons grow to hold their captions and stay in a centred row
// below the text; the box grows by as much and stays centred where it was.
void ApplyMessageFont(HWND box) {
  HWND text = BoxTextControl(box);
  if (!text || !t_boxText) return;
  const UINT dpi = DpiOf(box);
  FontSpec spec = MessageFontSpec();
  spec.size = g_messageFontSize;
  HFONT font = Font(spec, dpi);
  SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  auto placeOf = [box](HWND c) {
    RECT r{};
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  HDC dc = GetDC(box);
  HGDIOBJ old = SelectObject(dc, font);

  const RECT tr = placeOf(text);
  const int oldW = tr.right - tr.left, oldH = tr.bottom - tr.top;
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromWindow(box, MONITOR_DEFAULTTONEAREST), &mi);
  // Long text may widen the box to three fifths of the monitor's work area, 1152 pixels of 1920,
  // but the limit is not below the width the text already has.
  const int maxW = std::max<int>(oldW, (mi.rcWork.right - mi.rcWork.left) * 3 / 5);
  RECT need{0, 0, maxW, 0};
  // DT_CALCRECT draws nothing: it wraps at maxW and leaves the needed size in `need`. DT_NOPREFIX
  // counts an & as a character, while the button captions below are measured without it, since
  // there it marks the access key.
  DrawTextW(dc, t_boxText->c_str(), static_cast<int>(t_boxText->size()), &need,
            DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  // Only growth counts: text that needs less room than it has keeps its place.
  int dw = std::max<int>(0, need.right - oldW);
  const int dh = std::max<int>(0, need.bottom - oldH);

  // The visible buttons, left to right, at the size their captions need.
  struct Button {
    HWND h;
    RECT r;
    int w, h2;
  };
  std::vector<Button> buttons;
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t cls[16] = {};
    GetClassNameW(c, cls, 16);
    if (_wcsicmp(cls, L"Button") != 0 || !(GetWindowLongW(c, GWL_STYLE) & WS_VISIBLE)) continue;
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    wchar_t caption[64] = {};
    GetWindowTextW(c, caption, 64);
    RECT cr{0, 0, 0, 0};
    DrawTextW(dc, caption, -1, &cr, DT_CALCRECT | DT_SINGLELINE);
    const RECT r = placeOf(c);
    buttons.push_back({c, r, std::max<int>(r.right - r.left, cr.right + Scale(16, dpi)),
                       std::max<int>(r.bottom - r.top, cr.bottom + Scale(8, dpi))});
  }
  // The old font goes back before the DC is released; the new one belongs to the font cache and is
  // not deleted.
  SelectObject(dc, old);
  ReleaseDC(box, dc);
  // Child order need not be screen order, and both the gap and the new row are worked out from
  // left to right.
  std::sort(buttons.begin(), buttons.end(), [](const Button& a, const Button& b) { return a.r.left < b.r.left; });
  int rowOld = 0, rowNew = 0, grow = 0, gap = Scale(6, dpi);
  if (buttons.size() > 1) gap = std::max<int>(0, buttons[1].r.left - buttons[0].r.right);
  for (const Button& b : buttons) {
    rowOld = std::max<int>(rowOld, static_cast<int>(b.r.right));
    // The gap is added before every button but the first: widths 80 and 90 with a gap of 6 give
    // 80, then 176.
    rowNew += b.w + (rowNew ? gap : 0);
    grow = std::max<int>(grow, b.h2 - (b.r.bottom - b.r.top));
  }
  RECT client{};
  GetClientRect(box, &client);
  // A row of buttons wider than the box widens it.
  dw = std::max<int>(dw, rowNew + 2 * Scale(12, dpi) - (client.right - client.left));
  if (dw == 0 && dh == 0 && grow == 0) return;

  SetWindowPos(text, nullptr, 0, 0, oldW + dw, oldH + dh, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Centres the row in the widened client area: client width 300, dw 60 and a row of 170 give x =
  // 95, which leaves 95 on the right as well.
  int x = (client.right - client.left + dw - rowNew) / 2;
  for (const Button& b : buttons) {
    // The buttons move down by what the text above them gained.
    SetWindowPos(b.h, nullptr, x, b.r.top + dh, b.w, b.h2, SWP_NOZORDER | SWP_NOACTIVATE);
    x += b.w + gap;
  }
  RECT wr{};
  GetWindowRect(box, &wr);
  const int dy = dh + grow;
  // Half of the growth goes to each side, so the centre stays: with dw 60 the left edge moves 30
  // to the left.
  SetWindowPos(box, nullptr, wr.left - dw / 2, wr.top - dy / 2, wr.right - wr.left + dw, wr.bottom - wr.top + dy,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// Sees the box's WM_INITDIALOG after the box has laid itself out.
LRESULT CALLBACK BoxHook(int code, WPARAM wp, LPARAM lp) {
  // Kept in a local, as t_boxHook is cleared below before CallNextHookEx.
  const HHOOK hook = t_boxHook;
  const auto* m = reinterpret_cast<const CWPRETSTRUCT*>(lp);
  if (code == HC_ACTION && m && m->message == WM_INITDIALOG) {
    wchar_t cls[16] = {};
    GetClassNameW(m->hwnd, cls, 16);
    if (wcscmp(cls, L"#32770") == 0) {
      // The first dialog to come is the box: its text, then the hook goes.
      UnhookWindowsHookEx(hook);
      // Cleared, it tells ProgramMessageBox that nothing is left to unhook, and a further box
      // opened while this one stands can install its own hook. With the hook gone first, the
      // messages that ApplyMessageFont causes do not come through here.
      t_boxHook = nullptr;
      ApplyMessageFont(m->hwnd);
    }
  }
  return CallNextHookEx(hook, code, wp, lp);
}

}  // namespace

void SetMessageFontSize(int points) { g_messageFontSize = points > 0 ? points : 0; }
int MessageFontSize() { return g_messageFontSize; }

int ProgramMessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT flags) {
  const std::wstring t = W(text), c = W(caption);
  // Without a set size the system's box is left as it is. A hook still waiting for its dialog must
  // not be replaced, or its handle would be lost, so such a nested box is shown plain.
  if (g_messageFontSize <= 0 || t_boxHook) return MessageBoxW(owner, t.c_str(), c.c_str(), flags);
  t_boxText = &t;
  t_boxHook = SetWindowsHookExW(WH_CALLWNDPROCRET, BoxHook, nullptr, GetCurrentThreadId());
  const int r = MessageBoxW(owner, t.c_str(), c.c_str(), flags);
  // Still set when no dialog came up, as when MessageBoxW failed; left in place, the hook would
  // restyle the next dialog of this thread.
  if (t_boxHook) UnhookWindowsHookEx(t_boxHook);
  t_boxHook = nullptr;
  t_boxText = nullptr;
  return r;
}

int ShowMessage(HWND owner, std::u16string_view text, MessageKind kind, UINT buttons, std::u16string_view caption) {
  return ProgramMessageBox(owner, text, caption, buttons | IconOf(kind) | MB_SETFOREGROUND);
}

// Any result but IDYES, a failed box's 0 included, counts as No.
bool AskYesNo(HWND owner, std::u16string_view text, std::u16string_view caption) {
  return ShowMessage(owner, text, MessageKind::Confirmation, MB_YESNO, caption) == IDYES;
}

TaskDialogResult ShowTaskDialog(HWND owner, const TaskDialogSpec& spec, bool verificationChecked) {
  using TaskDialogIndirectFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
  // Looked up once at run time: version 5 of comctl32 has no such export, and linking to it
  // directly would keep the program from starting there.
  static const auto fn = [] {
    HMODULE comctl = LoadLibraryW(L"comctl32.dll");
    return comctl ? reinterpret_cast<TaskDialogIndirectFn>(
                        reinterpret_cast<void*>(GetProcAddress(comctl, "TaskDialogIndirect")))
                  : nullptr;
  }();
  const std::wstring caption = W(spec.caption), instruction = W(spec.instruction), content = W(spec.content),
                     verification = W(spec.verification);
  std::vector<std::wstring> captions;
  for (const auto& b : spec.buttons) captions.push_back(W(b.second));
  std::vector<TASKDIALOG_BUTTON> buttons;
  // The captions are complete before their pointers are taken; a push_back after that could move
  // the strings and leave the pointers dangling.
  for (size_t i = 0; i < spec.buttons.size(); ++i) buttons.push_back({spec.buttons[i].first, captions[i].c_str()});

  TaskDialogResult result;
  if (fn) {
    TASKDIALOGCONFIG c{};
    c.cbSize = sizeof c;
    c.hwndParent = owner;
    // With cancellation allowed, Esc and the close button work even without a Cancel button and
    // give IDCANCEL.
    c.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW |
                (verificationChecked ? TDF_VERIFICATION_FLAG_CHECKED : 0);
    c.dwCommonButtons = spec.commonButtons;
    c.pszWindowTitle = caption.c_str();
    c.pszMainIcon = TaskIconOf(spec.kind);
    c.pszMainInstruction = instruction.empty() ? nullptr : instruction.c_str();
    c.pszContent = content.empty() ? nullptr : content.c_str();
    c.cButtons = static_cast<UINT>(buttons.size());
    c.pButtons = buttons.empty() ? nullptr : buttons.data();
    c.nDefaultButton = spec.defaultButton;
    c.pszVerificationText = verification.empty() ? nullptr : verification.c_str();
    int pressed = IDCANCEL;
    BOOL checked = verificationChecked;
    if (SUCCEEDED(fn(&c, &pressed, nullptr, &checked))) {
      result.button = pressed;
      result.verificationChecked = checked != FALSE;
      return result;
    }
  }
  // No task dialog here: a message box with the same words.
  std::u16string text = spec.instruction;
  if (!spec.content.empty()) text += (text.empty() ? u"" : u"\r\n\r\n") + spec.content;
  UINT mb = MB_OK;
  if ((spec.commonButtons & TDCBF_YES_BUTTON) && (spec.commonButtons & TDCBF_NO_BUTTON)) mb = MB_YESNO;
  else if (spec.commonButtons & TDCBF_CANCEL_BUTTON) mb = MB_OKCANCEL;
  result.button = ShowMessage(owner, text, spec.kind, mb, spec.caption);
  // A message box has no check box, so the caller's own state comes back unchanged.
  result.verificationChecked = verificationChecked;
  return result;
}

}  // namespace vr::ui
