#include "platform/win/ui/hints.hpp"

#include <commctrl.h>

#include <iterator>
#include <string>

#include "platform/win/wstr.hpp"

namespace vr::ui {

namespace {

constexpr wchar_t kHintWindowProperty[] = L"VantorelHintWindow";
constexpr int kMaxHintWidth = 400;  // at 96 DPI; longer hints wrap

HWND HintWindowOf(HWND control, bool create) {
  HWND root = GetAncestor(control, GA_ROOT);
  if (!root) return nullptr;
  HWND tip = static_cast<HWND>(GetPropW(root, kHintWindowProperty));
  if (tip && IsWindow(tip)) return tip;
  if (!create) return nullptr;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  // Owned by the top-level window: destroyed with it.
  tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, root, nullptr,
                        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(root, GWLP_HINSTANCE)), nullptr);
  if (!tip) return nullptr;
  SetPropW(root, kHintWindowProperty, tip);
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(0, 0));
  SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, MulDiv(kMaxHintWidth, static_cast<int>(GetDpiForWindow(root)), 96));
  return tip;
}

TTTOOLINFOW ToolOf(HWND control) {
  TTTOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = GetParent(control) ? GetParent(control) : control;
  ti.uId = reinterpret_cast<UINT_PTR>(control);
  return ti;
}

}  // namespace

bool SetHint(HWND control, std::u16string_view text) {
  HWND tip = HintWindowOf(control, !text.empty());
  if (!tip) return text.empty();
  TTTOOLINFOW ti = ToolOf(control);
  SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  if (text.empty()) return true;
  std::wstring w = vr::win::W(text);
  ti.lpszText = w.data();  // the tooltip keeps its own copy
  return SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)) != FALSE;
}

std::u16string HintOf(HWND control) {
  HWND tip = HintWindowOf(control, false);
  if (!tip) return {};
  TTTOOLINFOW ti = ToolOf(control);
  wchar_t buf[1024] = {};
  ti.lpszText = buf;
  SendMessageW(tip, TTM_GETTEXTW, std::size(buf), reinterpret_cast<LPARAM>(&ti));
  return vr::win::U(buf);
}

}  // namespace vr::ui
