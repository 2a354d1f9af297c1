#include <windows.h>

#include "options/win/options_win.hpp"
#include "platform/win/wstr.hpp"

namespace vr::options::win {

using vr::win::W;

namespace {

const wchar_t kClass[] = L"Tfrm_ShowInfoUpdate";
constexpr int kClientWidth = 733;
constexpr int kClientHeight = 414;
constexpr int kPanelHeight = 41;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

struct State {
  HWND browser = nullptr;
  HWND ok = nullptr;
  HWND cancel = nullptr;
  int result = 0;  // 0 still open, 1 OK, 2 Cancel
  HFONT font = nullptr;
};

// The browser host: ATL's AtlAxWin creates the web browser control for a URL window text.
bool BrowserHostAvailable() {
  static int state = -1;
  if (state < 0) {
    state = 0;
    for (const wchar_t* dll : {L"atl.dll", L"atl100.dll"}) {
      HMODULE m = LoadLibraryW(dll);
      if (!m) continue;
      using Init = BOOL(WINAPI*)();
      auto init = reinterpret_cast<Init>(reinterpret_cast<void*>(GetProcAddress(m, "AtlAxWinInit")));
      if (init && init()) {
        state = 1;
        break;
      }
    }
  }
  return state == 1;
}

void Layout(HWND h, State* s) {
  RECT rc;
  GetClientRect(h, &rc);
  int panelTop = rc.bottom - kPanelHeight;
  if (s->browser) MoveWindow(s->browser, 0, 0, rc.right, panelTop, TRUE);
  ButtonLefts b = CentreButtons(rc.right, kButtonWidth, kButtonWidth);
  int y = panelTop + (kPanelHeight - kButtonHeight) / 2;
  MoveWindow(s->ok, b.ok, y, kButtonWidth, kButtonHeight, TRUE);
  MoveWindow(s->cancel, b.cancel, y, kButtonWidth, kButtonHeight, TRUE);
}

LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE)
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
  auto* s = reinterpret_cast<State*>(GetWindowLongPtrW(h, GWLP_USERDATA));
  switch (msg) {
    case WM_SIZE:
      if (s && s->ok) Layout(h, s);
      return 0;
    case WM_COMMAND:
      if (s && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        s->result = LOWORD(wp) == IDOK ? 1 : 2;
        return 0;
      }
      break;
    case WM_CLOSE:
      if (s) s->result = 2;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

HFONT SansSerif8() {
  HDC dc = GetDC(nullptr);
  int h = -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
  ReleaseDC(nullptr, dc);
  return CreateFontW(h, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, DEFAULT_PITCH, L"MS Sans Serif");
}

}  // namespace

bool ShowChangeLogWindow(void* owner, const std::u16string& url, const std::u16string& okCaption,
                         const std::u16string& cancelCaption, const std::function<void(void*)>& onShown) {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClass;
  RegisterClassW(&wc);
  State s;
  // No border icons: a caption without the system menu.
  DWORD style = WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_CLIPCHILDREN;
  RECT r{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&r, style, FALSE, 0);
  int w = r.right - r.left, h = r.bottom - r.top;
  int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  HWND ownerWnd = static_cast<HWND>(owner);
  HWND hwnd = CreateWindowExW(0, kClass, L"Change log for Vantorel", style, x, y, w, h, ownerWnd, nullptr, inst, &s);
  if (!hwnd) return false;
  s.font = SansSerif8();
  if (BrowserHostAvailable())
    s.browser = CreateWindowExW(0, L"AtlAxWin", W(url).c_str(), WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, hwnd, nullptr,
                                inst, nullptr);
  s.ok = CreateWindowExW(0, L"BUTTON", W(okCaption).c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0,
                         0, 0, 0, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), inst, nullptr);
  s.cancel = CreateWindowExW(0, L"BUTTON", W(cancelCaption).c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 0,
                             hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)), inst, nullptr);
  SendMessageW(s.ok, WM_SETFONT, reinterpret_cast<WPARAM>(s.font), TRUE);
  SendMessageW(s.cancel, WM_SETFONT, reinterpret_cast<WPARAM>(s.font), TRUE);
  Layout(hwnd, &s);
  bool ownerWasEnabled = ownerWnd && IsWindowEnabled(ownerWnd);
  if (ownerWasEnabled) EnableWindow(ownerWnd, FALSE);
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  SetFocus(s.ok);
  if (onShown) onShown(hwnd);
  MSG msg;
  while (s.result == 0) {
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // the program is ending: pass the quit on
      s.result = 2;
      break;
    }
    if (got < 0) {
      s.result = 2;
      break;
    }
    if (!IsDialogMessageW(hwnd, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  if (ownerWasEnabled) EnableWindow(ownerWnd, TRUE);
  DestroyWindow(hwnd);
  DeleteObject(s.font);
  return s.result == 1;
}

}  // namespace vr::options::win
