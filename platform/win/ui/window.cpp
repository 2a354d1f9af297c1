/*
 * Ties a Window object to a system window and turns its messages into calls of the object's
 * handlers. Create passes the object through CreateWindowExW; Procedure stores it in the window's
 * user data at WM_NCCREATE and finds it there for later messages, which go through HandleMessage
 * to Dispatch. RunModal runs a message loop of its own until EndModal, or the window's end, clears
 * modal_. depth_ and destroyed_ put off OnFinalMessage until no message of the window is still
 * being handled.
 */
#include "platform/win/ui/window.hpp"

#include <set>

#include "platform/win/ui/dpi.hpp"
#include "platform/win/ui/placement.hpp"
#include "platform/win/wstr.hpp"

namespace vr::ui {

namespace {

void RegisterOnce(const Window::Spec& spec, WNDPROC procedure) {
  static std::set<std::wstring> registered;
  if (!registered.insert(spec.className).second) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = spec.classStyle;
  wc.lpfnWndProc = procedure;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = spec.background ? spec.background : GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = spec.className;
  RegisterClassExW(&wc);
}

}  // namespace

Window::~Window() {
  if (hwnd_) {
    // No handler of a half-destroyed object runs: the window is detached first.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    // With the user data cleared, Procedure finds no object, so neither OnDestroy nor
    // OnFinalMessage runs on this path.
    DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }
}

bool Window::Create(const Spec& spec) {
  RegisterOnce(spec, Procedure);
  destroyed_ = false;
  dpi_ = DpiOf(spec.parent);
  int width = CW_USEDEFAULT, height = CW_USEDEFAULT;
  // Both sizes must be positive; otherwise the system chooses the size.
  if (spec.clientWidth > 0 && spec.clientHeight > 0) {
    const bool child = spec.style & WS_CHILD;
    const SIZE s = child ? SIZE{ui::Scale(spec.clientWidth, dpi_), ui::Scale(spec.clientHeight, dpi_)}
                         : OuterSizeForClient(ui::Scale(spec.clientWidth, dpi_), ui::Scale(spec.clientHeight, dpi_),
                                              spec.style, spec.exStyle, false, dpi_);
    width = s.cx;
    height = s.cy;
  }
  const int x = (spec.style & WS_CHILD) ? 0 : CW_USEDEFAULT;
  const int y = (spec.style & WS_CHILD) ? 0 : CW_USEDEFAULT;
  // For a child window the menu argument carries the control id.
  HMENU menu = (spec.style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)) : nullptr;
  // OnInit runs inside this call, with hwnd_ already set but dpi_ still that of the parent.
  HWND h = CreateWindowExW(spec.exStyle, spec.className, vr::win::W(spec.title).c_str(), spec.style, x, y, width,
                           height, spec.parent, menu, GetModuleHandleW(nullptr), this);
  if (!h) return false;
  // The DPI of the monitor the window came up on.
  if (const UINT dpi = DpiOf(h); dpi != dpi_) ApplyDpi(dpi);
  if (spec.centre && !(spec.style & WS_CHILD)) Centre(h, spec.parent);
  EnableKeyboardNavigation(h);
  return true;
}

void Window::Destroy() {
  if (hwnd_) DestroyWindow(hwnd_);
}

void Window::Show(int command) {
  ShowWindow(hwnd_, command);
  UpdateWindow(hwnd_);
}

void Window::PlaceCentred(int designClientWidth, int designClientHeight, HWND owner) {
  ui::PlaceCentred(hwnd_, Scale(designClientWidth), Scale(designClientHeight), owner);
}

HWND Window::AddControl(const wchar_t* className, std::u16string_view text, DWORD style, DWORD exStyle, int id,
                        const FontSpec& font, int x, int y, int width, int height) {
  // WS_VISIBLE is not added here: a control meant to be seen must have it in `style`.
  HWND c = CreateWindowExW(exStyle, className, vr::win::W(text).c_str(), WS_CHILD | style, Scale(x), Scale(y),
                           Scale(width), Scale(height), hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
  SetControlFont(c, font);
  return c;
}

int Window::RunModal(HWND owner) {
  // An owner that was already disabled, for instance by an outer modal window, is left so and not
  // enabled at the end.
  const bool disableOwner = owner && IsWindowEnabled(owner);
  if (disableOwner) EnableWindow(owner, FALSE);
  modal_ = true;
  modalResult_ = IDCANCEL;
  Show(SW_SHOW);
  bool quit = false;
  WPARAM quitCode = 0;
  MSG msg;
  // The members are read again after each message, so the object must outlive this loop.
  while (modal_ && hwnd_) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {  // the program is ending: the loop ends, the quit is passed on below
      quit = true;
      quitCode = msg.wParam;
      break;
    }
    if (got < 0) break;
    // Handles Tab, arrows, Enter and Esc as in a dialog; a message it took must not be dispatched
    // again.
    if (!IsDialogMessageW(hwnd_, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  modal_ = false;
  // Enabled before this window is hidden: a disabled owner could not be activated, and another
  // program's window might come to the front.
  if (disableOwner) EnableWindow(owner, TRUE);
  if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
  // GetMessageW has used up the WM_QUIT, so it is posted again for the loop outside.
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
  return modalResult_;
}

void Window::EndModal(int result) {
  modalResult_ = result;
  modal_ = false;
  if (hwnd_) PostMessageW(hwnd_, WM_NULL, 0, 0);  // wakes the loop
}

bool Window::OnCommand(int id, int code, HWND control) {
  // BN_CLICKED is 0, which is also the code of a menu command, so menu items arrive at
  // OnButtonClicked too.
  if (code == BN_CLICKED) return OnButtonClicked(id);
  return false;
}

LRESULT CALLBACK Window::Procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* self = nullptr;
  if (msg == WM_NCCREATE) {
    self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->hwnd_ = hwnd;
  } else {
    self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  // Some messages, such as WM_GETMINMAXINFO, can come before WM_NCCREATE, when there is no object
  // yet.
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  ++self->depth_;
  const LRESULT r = self->Guarded([&] { return self->HandleMessage(msg, wp, lp); }, LRESULT{0});
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    self->destroyed_ = true;
    self->modal_ = false;
  }
  // A button handler that destroys the window runs at depth 1 and WM_NCDESTROY at depth 2; back at
  // 1 nothing happens, and OnFinalMessage runs once the handler has returned. After it `self` must
  // not be touched.
  if (--self->depth_ == 0 && self->destroyed_) {
    self->destroyed_ = false;
    self->OnFinalMessage();  // may delete the object
  }
  return r;
}

LRESULT Window::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) { return Dispatch(msg, wp, lp); }

LRESULT Window::Dispatch(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      OnInit();
      return 0;
    case WM_COMMAND:
      if (OnCommand(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp))) return 0;
      break;
    case WM_NOTIFY: {
      LRESULT result = 0;
      if (OnNotify(*reinterpret_cast<const NMHDR*>(lp), result)) return result;
      break;
    }
    case WM_SIZE:
      OnSize(LOWORD(lp), HIWORD(lp));
      return 0;
    case WM_DPICHANGED: {
      // The new DPI is set before the window is resized, because the WM_SIZE this sends already
      // lays out through OnSize.
      ApplyDpi(LOWORD(wp));
      const RECT* r = reinterpret_cast<const RECT*>(lp);
      if (r)
        SetWindowPos(hwnd_, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      OnDpiChanged(dpi_);
      // Laid out again after OnDpiChanged, also when the resize changed nothing and sent no
      // WM_SIZE.
      const SIZE s = ClientSize(hwnd_);
      OnSize(s.cx, s.cy);
      InvalidateRect(hwnd_, nullptr, TRUE);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      OnPaint(dc, ps.rcPaint);
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORDLG:
      if (HBRUSH b = OnCtlColor(msg, reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp)))
        return reinterpret_cast<LRESULT>(b);
      break;
    case WM_TIMER:
      OnTimer(wp);
      return 0;
    case WM_CLOSE:
      // True from OnClose means it dealt with the request. Otherwise a modal window ends with
      // IDCANCEL and is hidden by RunModal, while others are destroyed by DefWindowProcW.
      if (OnClose()) return 0;
      if (modal_) {
        EndModal(IDCANCEL);
        return 0;
      }
      break;
    case WM_DESTROY:
      OnDestroy();
      return 0;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

// Stops the system from putting a ghost copy in place of a window that does not respond; this
// holds for the whole process.
void DisableGhosting() {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (!user32) return;
  using Fn = void(WINAPI*)();
  auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, "DisableProcessWindowsGhosting")));
  if (fn) fn();
}

}  // namespace vr::ui
