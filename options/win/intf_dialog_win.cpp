/*
 * Shows property and value rows from a model in a two-column list window, which is built on the
 * first successful Show and afterwards only hidden and shown again. Show asks the model first,
 * creates the window if there is none, and fills the list when the model was not already visible.
 * Button clicks and the close box come back through WndProc, which finds its object in the
 * window's user data. The object owns the window, two fonts and a brush, and all calls belong on
 * the thread that created the window.
 */
#include <windows.h>
#include <commctrl.h>

#include "options/win/options_win.hpp"
#include "platform/win/wstr.hpp"

namespace vr::options::win {

using vr::win::W;

namespace {

const wchar_t kClass[] = L"TdlgIntf";
constexpr COLORREF kMoneyGreen = RGB(0xC0, 0xDC, 0xC0);
constexpr COLORREF kNavy = RGB(0, 0, 0x80);
constexpr int kClientWidth = 520;
constexpr int kClientHeight = 461;

HFONT Tahoma8(bool bold) {
  HDC dc = GetDC(nullptr);
  // A negative height asks for character height rather than cell height. At 96 dpi, 8 points give
  // 8 * 96 / 72 = 10.67, rounded to -11.
  int h = -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
  ReleaseDC(nullptr, dc);
  return CreateFontW(h, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Tahoma");
}

}  // namespace

WinIntfDialog::WinIntfDialog(std::function<std::unique_ptr<INetworkConfiguration>()> makeConfiguration,
                             std::unique_ptr<IIntfClipboard> clipboard)
    : model_(std::move(makeConfiguration)), clipboard_(std::move(clipboard)) {}

// The window goes first because it and its controls use the fonts and the brush until they are
// destroyed. The messages DestroyWindow sends still reach WndProc while the members are alive.
WinIntfDialog::~WinIntfDialog() {
  if (window_) DestroyWindow(static_cast<HWND>(window_));
  if (font_) DeleteObject(static_cast<HFONT>(font_));
  if (boldFont_) DeleteObject(static_cast<HFONT>(boldFont_));
  if (brush_) DeleteObject(static_cast<HBRUSH>(brush_));
}

void WinIntfDialog::Create() {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  HINSTANCE inst = GetModuleHandleW(nullptr);
  brush_ = CreateSolidBrush(kMoneyGreen);
  WNDCLASSW wc{};
  wc.lpfnWndProc = reinterpret_cast<WNDPROC>(&WinIntfDialog::WndProc);
  wc.hInstance = inst;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(brush_);
  wc.lpszClassName = kClass;
  RegisterClassW(&wc);  // a second dialog finds the class already there
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  DWORD exStyle = WS_EX_DLGMODALFRAME;
  RECT r{0, 0, kClientWidth, kClientHeight};
  // Grows the wanted client area by caption and frame. Left and top become negative, so the outer
  // size has to be taken as differences.
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  int w = r.right - r.left, h = r.bottom - r.top;
  int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  // The object's address travels as the creation parameter and is picked up at WM_NCCREATE. The
  // style has no WS_VISIBLE, so nothing appears until Show.
  HWND hwnd = CreateWindowExW(exStyle, kClass, L"Network Interface", style, x, y, w, h, nullptr, nullptr, inst, this);
  window_ = hwnd;
  if (!hwnd) return;
  font_ = Tahoma8(false);
  boldFont_ = Tahoma8(true);
  HWND list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 8,
                              8, kClientWidth - 16, kClientHeight - 60, hwnd,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), inst, nullptr);
  list_ = list;
  SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(boldFont_), TRUE);
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  COLORREF back = GetSysColor(COLOR_MENUBAR);
  // The control paints the area behind item text in a colour of its own, so both backgrounds are
  // set alike.
  SendMessageW(list, LVM_SETBKCOLOR, 0, back);
  SendMessageW(list, LVM_SETTEXTBKCOLOR, 0, back);
  SendMessageW(list, LVM_SETTEXTCOLOR, 0, kNavy);
  const struct {
    const wchar_t* caption;
    int width;
  } cols[] = {{L"Property", 160}, {L"Value", 300}};
  for (int i = 0; i < 2; ++i) {
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH;
    c.pszText = const_cast<wchar_t*>(cols[i].caption);
    c.cx = cols[i].width;
    SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&c));
  }
  // A child window takes its id in the menu parameter, and the id returns in the low word of
  // WM_COMMAND. The button row starts at 461 - 42 = 419, below the list, which ends at 8 + 401 =
  // 409.
  auto button = [&](const wchar_t* text, int id, int bx, int bw) {
    HWND b = CreateWindowExW(0, L"BUTTON", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, bx,
                             kClientHeight - 42, bw, 30, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), inst,
                             nullptr);
    SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
  };
  button(L"Copy To ClpipBoard", kCopyButtonId, 8, 150);
  button(L"Ok", kOkButtonId, kClientWidth - 8 - 100, 100);
}

void WinIntfDialog::Fill() {
  HWND list = static_cast<HWND>(list_);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  int i = 0;
  for (const auto& row : model_.Rows()) {
    std::wstring p = W(row.property), v = W(row.value);
    LVITEMW it{};
    it.mask = LVIF_TEXT;
    it.iItem = i;
    it.pszText = p.data();
    // The insertion creates the item with its first column; only then can the second column be set
    // on it. Both strings live until the synchronous calls are done.
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
    it.iSubItem = 1;
    it.pszText = v.data();
    SendMessageW(list, LVM_SETITEMTEXTW, i, reinterpret_cast<LPARAM>(&it));
    ++i;
  }
}

void WinIntfDialog::Show(std::optional<int> selectedIndex) {
  // Read before model_.Show, so that it tells the state the call found. A window already visible
  // is only brought forward and its list is not filled again.
  bool wasVisible = model_.Visible();
  if (!model_.Show(selectedIndex)) return;
  if (!window_) Create();
  if (!window_) return;
  HWND hwnd = static_cast<HWND>(window_);
  if (!wasVisible) Fill();
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
}

void WinIntfDialog::Close() {
  model_.Close();
  if (window_) ShowWindow(static_cast<HWND>(window_), SW_HIDE);
}

void WinIntfDialog::CopyToClipboard() {
  if (clipboard_) CopyInterfaceRows(*clipboard_, model_.Rows());
}

intptr_t __stdcall WinIntfDialog::WndProc(void* hwnd, unsigned msg, uintptr_t wp, intptr_t lp) {
  HWND h = static_cast<HWND>(hwnd);
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  // Null for messages that arrive before WM_NCCREATE; those go to the default handling.
  auto* self = reinterpret_cast<WinIntfDialog*>(GetWindowLongPtrW(h, GWLP_USERDATA));
  if (self) {
    switch (msg) {
      case WM_COMMAND:
        if (LOWORD(wp) == kOkButtonId) {
          self->Close();
          return 0;
        }
        if (LOWORD(wp) == kCopyButtonId) {
          self->CopyToClipboard();
          return 0;
        }
        break;
      case WM_CLOSE:
        // Returning 0 keeps DefWindowProcW from destroying the window, which would leave window_
        // naming a dead handle.
        self->Close();
        return 0;
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORSTATIC:
        return reinterpret_cast<intptr_t>(self->brush_);
      default:
        break;
    }
  }
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace vr::options::win
