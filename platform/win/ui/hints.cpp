#include "platform/win/ui/hints.hpp"

#include <commctrl.h>

#include <memory>
#include <string>

#include "platform/win/ui/balloon_hint.hpp"
#include "platform/win/wstr.hpp"

namespace vr::ui {

namespace {

// The control's hint lives in its subclass's reference data until the control goes; a
// property of the control finds it.
constexpr UINT_PTR kHintSubclassId = 0x56524854;  // "VRHT"
constexpr wchar_t kHintProperty[] = L"VantorelHint";

struct ControlHint {
  HWND control = nullptr;
  std::wstring text;
  std::function<std::u16string(POINT)> source;  // the hint of each part, when set
  bool shown = false;      // the balloon shows this control's hint
  bool dismissed = false;  // put away by a click or key: not again until the mouse has left
};

ControlHint* HintData(HWND control) { return static_cast<ControlHint*>(GetPropW(control, kHintProperty)); }

// While a hint shows, a hook of the GUI thread watches for what takes its control out of
// sight without telling the control: a window it stands on hidden (a tab's page, switched
// away from by the keyboard while the pointer rests on the control) and the control's
// window deactivated. The control itself hears of neither.
HWND g_watchedControl = nullptr;
HHOOK g_watch = nullptr;

void StopWatching() {
  g_watchedControl = nullptr;
  if (g_watch) UnhookWindowsHookEx(g_watch);
  g_watch = nullptr;
}

void HideHintOf(ControlHint& hint) {
  if (!hint.shown) return;
  hint.shown = false;
  if (g_watchedControl == hint.control) StopWatching();
  if (ApplicationHint().Text() == hint.text) ApplicationHint().Hide();
}

// The watched control's hint goes; `dismissed`: not again until the mouse has left.
void PutAwayWatched(bool dismissed) {
  ControlHint* hint = HintData(g_watchedControl);
  if (!hint) {
    StopWatching();
    return;
  }
  if (dismissed) hint->dismissed = true;
  HideHintOf(*hint);
}

LRESULT CALLBACK WatchProc(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION && g_watchedControl) {
    const auto* m = reinterpret_cast<const CWPRETSTRUCT*>(lp);
    switch (m->message) {
      case WM_SHOWWINDOW:
      case WM_WINDOWPOSCHANGED:
      case WM_STYLECHANGED:
        // Hidden, or a window it stands on: the hint goes and comes back when the mouse
        // next moves on the control once it shows again.
        if (!IsWindowVisible(g_watchedControl)) PutAwayWatched(false);
        break;
      case WM_ACTIVATE:
        if (LOWORD(m->wParam) == WA_INACTIVE && m->hwnd == GetAncestor(g_watchedControl, GA_ROOT))
          PutAwayWatched(true);
        break;
      case WM_ACTIVATEAPP:
        if (!m->wParam) PutAwayWatched(true);
        break;
    }
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

void Watch(HWND control) {
  g_watchedControl = control;
  if (!g_watch) g_watch = SetWindowsHookExW(WH_CALLWNDPROCRET, WatchProc, nullptr, GetCurrentThreadId());
}

LRESULT CALLBACK HintProc(HWND control, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR data) {
  auto* hint = reinterpret_cast<ControlHint*>(data);
  switch (msg) {
    case WM_MOUSEMOVE:
      // The mouse came to rest on the control: its hint at once, below the pointer, until
      // the mouse leaves, a button is pressed or a key typed.
      if (!hint->shown) {
        // The leave is asked for anew at each move: a capture (a button held down) may have
        // ended the earlier request, and a put-away hint comes back only after a leave.
        TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, control, 0};
        TrackMouseEvent(&tme);
      }
      if (hint->source) {
        // Another part under the pointer: its own hint.
        const POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        std::wstring here = vr::win::W(hint->source(at));
        if (here != hint->text) {
          HideHintOf(*hint);
          hint->text = std::move(here);
          hint->dismissed = false;
        }
      }
      if (!hint->shown && !hint->dismissed && !hint->text.empty()) {
        POINT at{};
        GetCursorPos(&at);
        // One hint at a time: another control's shown hint has gone with its balloon.
        if (ControlHint* other = g_watchedControl && g_watchedControl != control ? HintData(g_watchedControl) : nullptr)
          other->shown = false;
        ApplicationHint().ShowBelowCursor(at, hint->text);
        hint->shown = true;
        Watch(control);
      }
      break;
    case WM_MOUSELEAVE:
      HideHintOf(*hint);
      hint->dismissed = false;
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SHOWWINDOW:
      if (hint->shown) hint->dismissed = true;
      HideHintOf(*hint);
      break;
    case WM_NCDESTROY:
      HideHintOf(*hint);
      RemoveWindowSubclass(control, HintProc, id);
      RemovePropW(control, kHintProperty);
      delete hint;
      return DefSubclassProc(control, msg, wp, lp);
  }
  return DefSubclassProc(control, msg, wp, lp);
}

}  // namespace

namespace {

ControlHint* MakeHint(HWND control) {
  auto made = std::make_unique<ControlHint>();
  made->control = control;
  if (!SetPropW(control, kHintProperty, made.get())) return nullptr;
  if (!SetWindowSubclass(control, HintProc, kHintSubclassId, reinterpret_cast<DWORD_PTR>(made.get()))) {
    RemovePropW(control, kHintProperty);
    return nullptr;
  }
  return made.release();  // freed with the control
}

}  // namespace

bool SetHintSource(HWND control, std::function<std::u16string(POINT client)> hintAt) {
  if (!control || !IsWindow(control)) return false;
  ControlHint* hint = HintData(control);
  if (!hint && !(hint = MakeHint(control))) return false;
  HideHintOf(*hint);
  hint->text.clear();
  hint->source = std::move(hintAt);
  return true;
}

bool SetHint(HWND control, std::u16string_view text) {
  if (!control || !IsWindow(control)) return false;
  ControlHint* hint = HintData(control);
  if (hint) hint->source = nullptr;
  if (!hint) {
    if (text.empty()) return true;
    if (!(hint = MakeHint(control))) return false;
  }
  HideHintOf(*hint);
  hint->text = vr::win::W(text);
  return true;
}

std::u16string HintOf(HWND control) {
  ControlHint* hint = HintData(control);
  return hint ? vr::win::U(hint->text) : std::u16string();
}

}  // namespace vr::ui
