/*
 * Shows a wait notice, a rich text message window and a document window, and picks between the
 * last two for a menu entry. Control starts in MessageItem, which plans the entry and then passes
 * the plan to Apply and Show, or its header and file name to Open. Each object stores its address
 * in its window's user data, and the static window procedures fetch it from there to paint and to
 * react. Closing a window only hides it, so the same object serves the next message; the
 * destructors destroy the windows.
 */
#include "shell/win/small_windows_win.hpp"

#include <richedit.h>
#include <shellapi.h>

#include <fstream>
#include <iterator>

#include "platform/exceptions.hpp"
#include "platform/strings.hpp"
#include "platform/win/wstr.hpp"
#include "shell/win/splash_win.hpp"

namespace vr::shell::win {

using vr::win::W;
using vr::win::WP;

namespace {

// The negated height asks for the character height in pixels; a positive one would mean the cell
// height, which includes internal leading, and give smaller letters.
HFONT Font(const wchar_t* face, int pixels, bool bold) {
  return CreateFontW(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0,
                     face);
}

// Registering a name again fails and leaves the first class in place, so a second object can still
// create its window. The class has no redraw-on-resize style; a window that needs a full repaint
// must invalidate itself.
void Register(HINSTANCE instance, const wchar_t* name, WNDPROC proc) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = name;
  RegisterClassExW(&wc);
}

// Centres on the whole primary screen and also sets the size: a width of 1007 on a 1920 pixel
// screen gives x = (1920 - 1007) / 2 = 456.
void Centre(HWND hwnd, int w, int h) {
  SetWindowPos(hwnd, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// The outer size of a window whose client area has the given size.
SIZE OuterSize(DWORD style, DWORD exStyle, int cw, int ch) {
  RECT r{0, 0, cw, ch};
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  return {r.right - r.left, r.bottom - r.top};
}

// Null until the constructor has stored the object, which happens after CreateWindowExW returns.
// Messages sent during creation therefore find no object, and the window procedures must test for
// that before using it.
template <class T>
T* Self(HWND hwnd) {
  return reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// Without WS_SYSMENU the wait window has no close button, though WM_CLOSE can still arrive from
// the keyboard.
constexpr DWORD kWaitStyle = WS_POPUP | WS_CAPTION;
constexpr DWORD kFlashStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kPdfStyle = WS_OVERLAPPEDWINDOW;

}  // namespace

// A negative value carries a system colour index in its low byte: 0xFF00000F gives index 15, the
// button face. Other values are already 00BBGGRR, and the mask clears their top byte.
COLORREF ResolveColor(int32_t color) {
  if (color < 0) return GetSysColor(color & 0xFF);
  return static_cast<COLORREF>(color) & 0xFFFFFF;
}

// ---- TWaitMessage ---------------------------------------------------------------------

TWaitMessage::TWaitMessage(HINSTANCE instance) {
  Register(instance, L"TWaitMessage", WndProc);
  font_ = Font(L"Tahoma", 19, false);
  const SIZE s = OuterSize(kWaitStyle, WS_EX_TOPMOST | WS_EX_DLGMODALFRAME, 288, 96);
  hwnd_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_DLGMODALFRAME, L"TWaitMessage", L"Vantorel", kWaitStyle, 0, 0, s.cx,
                          s.cy, nullptr, nullptr, instance, nullptr);
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  Centre(hwnd_, s.cx, s.cy);
  // FormCreate: ghosting off, then the animation visible.
  DisableGhosting();
  animation_ = true;
}

// The window goes first because its painting uses the font.
TWaitMessage::~TWaitMessage() {
  if (hwnd_) DestroyWindow(hwnd_);
  if (font_) DeleteObject(font_);
}

void TWaitMessage::SetText(const std::u16string& text) {
  text_ = text;
  InvalidateRect(hwnd_, nullptr, TRUE);
}

// Appears on top without taking the focus from the active window. UpdateWindow paints at once, so
// the text is visible even if the caller then works for a while without processing messages.
void TWaitMessage::Show() {
  ShowWindow(hwnd_, SW_SHOWNA);
  SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  InvalidateRect(hwnd_, nullptr, TRUE);
  UpdateWindow(hwnd_);
}

void TWaitMessage::Hide() { ShowWindow(hwnd_, SW_HIDE); }

void TWaitMessage::ShowWaitMessage(const std::u16string& text) {
  SetText(text);
  Show();
}

LRESULT CALLBACK TWaitMessage::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = Self<TWaitMessage>(hwnd);
  if (self && msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old = SelectObject(dc, self->font_);
    SetTextColor(dc, RGB(0, 128, 0));
    RECT panel{19, 8, 19 + 250, 8 + 33};
    DrawTextW(dc, WP(self->text_), -1, &panel, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (self->animation_) {
      // The animation at the bottom (17 pixels above the edge): a still row of dots.
      HBRUSH b = CreateSolidBrush(RGB(0, 128, 0));
      HGDIOBJ ob = SelectObject(dc, b);
      HGDIOBJ op = SelectObject(dc, GetStockObject(NULL_PEN));
      // Five dots of 10 pixels, 18 apart: the left edges run from 104 to 176, the tops lie at 96 -
      // 17 - 12 = 67 and the bottoms at 77.
      for (int i = 0; i < 5; ++i) Ellipse(dc, 104 + i * 18, 96 - 17 - 12, 104 + i * 18 + 10, 96 - 17 - 2);
      // The old pen and brush go back first, since a brush still selected into a device context
      // must not be deleted.
      SelectObject(dc, op);
      SelectObject(dc, ob);
      DeleteObject(b);
    }
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (msg == WM_CLOSE) {
    ShowWindow(hwnd, SW_HIDE);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// ---- TForm_MessageFlash ---------------------------------------------------------------

TFormMessageFlash::TFormMessageFlash(HINSTANCE instance) {
  // This library registers the RichEdit20W class, so it has to be loaded before the control below
  // is created.
  LoadLibraryW(L"riched20.dll");
  Register(instance, L"TForm_MessageFlash", WndProc);
  Register(instance, L"TForm_MessageFlashPanel", PanelProc);
  panelFont_ = Font(L"Tahoma", 19, true);
  richFont_ = Font(L"Tahoma", 13, false);
  const SIZE s = OuterSize(kFlashStyle, WS_EX_DLGMODALFRAME, 743, 525);
  hwnd_ = CreateWindowExW(WS_EX_DLGMODALFRAME, L"TForm_MessageFlash", L"Form Message Flash", kFlashStyle, 0, 0, s.cx,
                          s.cy, nullptr, nullptr, instance, nullptr);
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  Centre(hwnd_, s.cx, s.cy);
  panel_ = CreateWindowExW(0, L"TForm_MessageFlashPanel", L"", WS_CHILD | WS_VISIBLE, 0, 0, 745, 50, hwnd_, nullptr,
                           instance, nullptr);
  // The panel gets the same object as the main window, so PanelProc can read the title, picture
  // and font.
  SetWindowLongPtrW(panel_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  rich_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"RichEdit20W", L"",
                          WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
                              ES_DISABLENOSCROLL | ES_AUTOHSCROLL,
                          0, 50, 750, 472, hwnd_, nullptr, instance, nullptr);
  if (rich_) {
    SendMessageW(rich_, WM_SETFONT, reinterpret_cast<WPARAM>(richFont_), TRUE);
    SendMessageW(rich_, EM_AUTOURLDETECT, TRUE, 0);
    // EM_AUTOURLDETECT only marks the links; without ENM_LINK in the event mask the control would
    // not send the EN_LINK notification that WndProc waits for.
    SendMessageW(rich_, EM_SETEVENTMASK, 0, ENM_LINK);
    SendMessageW(rich_, EM_EXLIMITTEXT, 0, 16 * 1024 * 1024);
    SetWordWrap(false);
  }
}

TFormMessageFlash::~TFormMessageFlash() {
  if (hwnd_) DestroyWindow(hwnd_);
  if (panelFont_) DeleteObject(panelFont_);
  if (richFont_) DeleteObject(richFont_);
}

// With no target device given, a line width of 0 wraps at the control's edge and a nonzero one
// turns wrapping off.
void TFormMessageFlash::SetWordWrap(bool on) {
  wordWrap_ = on;
  if (rich_) SendMessageW(rich_, EM_SETTARGETDEVICE, 0, on ? 0 : 1);
}

namespace {
struct StreamBuffer {
  const std::string* data;
  size_t pos = 0;
};
// The rich edit control calls this repeatedly with a buffer size of its own choice until it gets 0
// bytes. For 10000 bytes and a 4096 byte buffer the calls deliver 4096, 4096, 1808 and then 0.
// Returning 0 reports no error.
DWORD CALLBACK StreamIn(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* read) {
  auto* s = reinterpret_cast<StreamBuffer*>(cookie);
  const size_t n = std::min(static_cast<size_t>(size), s->data->size() - s->pos);
  memcpy(buffer, s->data->data() + s->pos, n);
  s->pos += n;
  *read = static_cast<LONG>(n);
  return 0;
}
}  // namespace

// Reads the whole file into memory and closes it before the control sees any of it, so a file that
// cannot be opened raises without starting a stream. SendMessageW returns only when streaming is
// done, which is why the local buffer and StreamBuffer can serve as the source.
void TFormMessageFlash::LoadRtf(const std::u16string& fileName) {
  HANDLE f = CreateFileW(WP(fileName), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) throw EFOpenError(u"Cannot open file \"" + fileName + u"\".");
  std::string data;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got) data.append(buf, got);
  CloseHandle(f);
  StreamBuffer sb{&data};
  EDITSTREAM es{};
  es.dwCookie = reinterpret_cast<DWORD_PTR>(&sb);
  es.pfnCallback = StreamIn;
  SendMessageW(rich_, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&es));
  if (es.dwError) throw EFOpenError(u"Cannot read file \"" + fileName + u"\".");
}

void TFormMessageFlash::Apply(const MessageItemPlan& plan) {
  SetWindowTextW(rich_, L"");
  if (plan.kind == MessageKind::Rtf) {
    LoadRtf(plan.fileName);  // raises before anything else changes when the file is missing
  }
  // SWP_NOMOVE keeps the window where the user left it; only its size follows the plan.
  SetWindowPos(hwnd_, nullptr, 0, 0, plan.windowWidth, plan.windowHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(rich_, nullptr, 0, 50, plan.richWidth, plan.richHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(panel_, nullptr, 0, 0, plan.panelWidth, 50, SWP_NOZORDER | SWP_NOACTIVATE);
  // A negative picture number keeps the picture of the previous message.
  if (plan.picture >= 0) picture_ = plan.picture;
  title_ = plan.header;
  SetWindowTextW(hwnd_, WP(plan.header));
  InvalidateRect(panel_, nullptr, TRUE);
  if (plan.kind == MessageKind::Flash) {
    CHARFORMAT2W cf{};
    cf.cbSize = sizeof cf;
    cf.dwMask = CFM_COLOR | CFM_SIZE | CFM_FACE;
    cf.crTextColor = ResolveColor(plan.fontColor);
    // The height is in twips, 20 to a point: 12 points give 240.
    cf.yHeight = plan.fontSize * 20;
    wcscpy_s(cf.szFaceName, L"Tahoma");
    SendMessageW(rich_, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&cf));
    SendMessageW(rich_, EM_SETBKGNDCOLOR, 0, ResolveColor(plan.backColor));
    SetWindowTextW(rich_, WP(plan.text));
    // SCF_ALL formats the text present at the time of the call, so the format is applied again now
    // that the new text is in.
    SendMessageW(rich_, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&cf));
  } else {
    SetWordWrap(true);  // stays on for later messages
  }
  // Puts the caret at the start and scrolls to it, so the message is read from its top.
  SendMessageW(rich_, EM_SETSEL, 0, 0);
  SendMessageW(rich_, EM_SCROLLCARET, 0, 0);
}

void TFormMessageFlash::Show() {
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
  UpdateWindow(hwnd_);
}

LRESULT CALLBACK TFormMessageFlash::PanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = Self<TFormMessageFlash>(hwnd);
  if (self && msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH silver = CreateSolidBrush(RGB(192, 192, 192));
    FillRect(dc, &r, silver);
    DeleteObject(silver);
    // The five pictures share one place on the left; the message shows one of them.
    static const LPCWSTR icons[] = {IDI_INFORMATION, IDI_WARNING, IDI_ERROR, IDI_QUESTION, IDI_APPLICATION};
    // The range check guards the array index; outside 0 to 4 the panel shows only the title.
    if (self->picture_ >= 0 && self->picture_ < 5) {
      // Icons loaded with a null instance are shared system icons, so they are not destroyed after
      // drawing.
      HICON icon = LoadIconW(nullptr, icons[self->picture_]);
      DrawIconEx(dc, 8, 3, icon, 44, 44, 0, nullptr, DI_NORMAL);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 128));
    HGDIOBJ old = SelectObject(dc, self->panelFont_);
    DrawTextW(dc, WP(self->title_), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK TFormMessageFlash::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = Self<TFormMessageFlash>(hwnd);
  if (self && msg == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    if (hdr->hwndFrom == self->rich_ && hdr->code == EN_LINK) {
      auto* link = reinterpret_cast<ENLINK*>(lp);
      if (link->msg == WM_LBUTTONUP) {
        // FLASHURLClick: the link text through the shell, default verb.
        std::wstring text(static_cast<size_t>(link->chrg.cpMax - link->chrg.cpMin) + 1, L'\0');
        // The range holds character positions: a link from 10 to 30 has 20 characters, and the
        // buffer has one more for the terminator the control writes. The resize below drops it
        // again.
        TEXTRANGEW tr{link->chrg, text.data()};
        SendMessageW(self->rich_, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr));
        text.resize(wcslen(text.c_str()));
        ShellExecuteW(nullptr, nullptr, text.c_str(), nullptr, nullptr, SW_SHOW);
      }
      return 0;
    }
  }
  if (msg == WM_CLOSE) {
    ShowWindow(hwnd, SW_HIDE);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// ---- TFormPdf -------------------------------------------------------------------------

namespace {
// The mode ids are consecutive, 110 to 112, because WndProc subtracts kMode0 to get the mode
// number.
enum PdfControl { kPrev = 101, kNext, kFirst, kLast, kOpen, kMode0 = 110, kMode1, kMode2 };
}

TFormPdf::TFormPdf(HINSTANCE instance, const std::u16string& lastFileName) : fileName_(lastFileName) {
  Register(instance, L"TFormPdf", WndProc);
  font_ = Font(L"Tahoma", 13, false);
  headerFont_ = Font(L"Segoe UI", 16, true);
  hwnd_ = CreateWindowExW(0, L"TFormPdf", L"PDF Viewer", kPdfStyle, 0, 0, 1007, 607, nullptr, nullptr, instance,
                          nullptr);
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  Centre(hwnd_, 1007, 607);
  // For a child window the menu argument carries the control id, which comes back in the low word
  // of WM_COMMAND's wp. The font is set per control because controls do not inherit it from the
  // parent.
  auto child = [&](const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w, int h, int id) {
    HWND c = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, hwnd_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return c;
  };
  child(L"BUTTON", L"Previous Page", BS_PUSHBUTTON, 12, 12, 145, 30, kPrev);
  child(L"BUTTON", L"Next Page", BS_PUSHBUTTON, 12, 48, 145, 30, kNext);
  child(L"BUTTON", L"First Page", BS_PUSHBUTTON, 12, 84, 145, 30, kFirst);
  child(L"BUTTON", L"Last Page", BS_PUSHBUTTON, 12, 120, 145, 30, kLast);
  child(L"BUTTON", L"Display Mode", BS_GROUPBOX, 8, 162, 155, 96, 0);
  // WS_GROUP starts the radio group; the automatic buttons that follow clear one another when
  // clicked.
  child(L"BUTTON", L"Single Page", BS_AUTORADIOBUTTON | WS_GROUP, 16, 182, 145, 20, kMode0);
  child(L"BUTTON", L"Double Page", BS_AUTORADIOBUTTON, 16, 206, 145, 20, kMode1);
  HWND m2 = child(L"BUTTON", L"Continous Top/Bottom", BS_AUTORADIOBUTTON, 16, 230, 145, 20, kMode2);
  // BM_SETCHECK sends no click, so displayMode_ is not set here; its initial value of 2 has to
  // match this button.
  SendMessageW(m2, BM_SETCHECK, BST_CHECKED, 0);
  child(L"BUTTON", L"Open in the system's viewer", BS_PUSHBUTTON, 190, 110, 220, 30, kOpen);
}

TFormPdf::~TFormPdf() {
  if (hwnd_) DestroyWindow(hwnd_);
  if (font_) DeleteObject(font_);
  if (headerFont_) DeleteObject(headerFont_);
}

// The texts are stored before the window is shown, since UpdateWindow paints immediately and Paint
// reads them.
void TFormPdf::Open(const std::u16string& header, const std::u16string& fileName) {
  header_ = header;
  fileName_ = fileName;
  InvalidateRect(hwnd_, nullptr, TRUE);
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
  UpdateWindow(hwnd_);
}

// Paints only from x = 169 to the right; the strip with the buttons keeps the class background.
void TFormPdf::Paint(HDC dc) {
  RECT client;
  GetClientRect(hwnd_, &client);
  RECT view{169, 0, client.right, client.bottom};
  HBRUSH bg = CreateSolidBrush(RGB(0xF5, 0xF5, 0xF5));
  FillRect(dc, &view, bg);
  DeleteObject(bg);
  // The header: $00F5F5F5 to silver lightened by 30 percent.
  auto lighten = [](int c) { return c + (255 - c) * 30 / 100; };
  // Silver is 192 per channel: 192 + 63 * 30 / 100 = 192 + 18 = 210 in whole numbers.
  const int end = lighten(0xC0);
  // Vertex colours have 16 bits per channel, so an 8 bit value goes into the high byte: 210
  // becomes 0xD200.
  TRIVERTEX v[2] = {{view.left, 0, 0xF500, 0xF500, 0xF500, 0},
                    {view.right, 44, static_cast<COLOR16>(end << 8), static_cast<COLOR16>(end << 8),
                     static_cast<COLOR16>(end << 8), 0}};
  GRADIENT_RECT gr{0, 1};
  GradientFill(dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_V);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 128));
  HGDIOBJ old = SelectObject(dc, headerFont_);
  RECT h{view.left + 10, 0, view.right - 10, 44};
  DrawTextW(dc, WP(header_), -1, &h, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, font_);
  SetTextColor(dc, RGB(0, 0, 0));
  RECT f{view.left + 21, 60, view.right - 10, 100};
  std::u16string line = fileName_.empty() ? u"No document." : u"Document: " + fileName_;
  DrawTextW(dc, WP(line), -1, &f, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
}

LRESULT CALLBACK TFormPdf::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = Self<TFormPdf>(hwnd);
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      self->Paint(dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    // The header gradient and the text rectangles depend on the client width, so the whole area is
    // repainted and not just the newly exposed part.
    case WM_SIZE:
      InvalidateRect(hwnd, nullptr, TRUE);
      break;
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      // Ids 110, 111 and 112 become modes 0, 1 and 2. The group box has id 0 and matches nothing
      // here.
      if (id >= kMode0 && id <= kMode2) self->displayMode_ = id - kMode0;
      if (id == kOpen && !self->fileName_.empty())
        ShellExecuteW(hwnd, nullptr, WP(self->fileName_), nullptr, nullptr, SW_SHOW);
      return 0;
    }
    case WM_CLOSE:
      ShowWindow(hwnd, SW_HIDE);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// ---- MessageItem ----------------------------------------------------------------------

TMessageItems::TMessageItems(HINSTANCE instance) : wait_(instance), flash_(instance), pdf_(instance, lastFileName_) {}

// An invalid plan changes no window and only calls warn, which may be empty. A Flash entry records
// its font size and then shares the Rtf branch, leaving lastFileName_ alone. For Rtf the name is
// stored before Apply, so it stays even when loading the file raises; Show is then not reached.
void TMessageItems::MessageItem(TextMenuEntry& entry, const std::function<void(const std::u16string&)>& warn) {
  const MessageItemPlan plan = PlanMessageItem(entry, TahomaMeasure());
  switch (plan.kind) {
    case MessageKind::Invalid:
      if (warn) warn(std::u16string(kTextKeySyntaxError));
      return;
    case MessageKind::Flash:
      messageFontSize_ = plan.fontSize;
      [[fallthrough]];
    case MessageKind::Rtf:
      if (plan.kind == MessageKind::Rtf) lastFileName_ = plan.fileName;
      flash_.Apply(plan);
      flash_.Show();
      return;
    case MessageKind::Pdf:
      lastFileName_ = plan.fileName;
      pdf_.Open(plan.header, plan.fileName);
      return;
  }
}

// Returns two functions, width and height, both in screen pixels for a text and a point size. They
// hold no reference to anything local, so they stay valid after the return.
TextMeasure TahomaMeasure() {
  auto measure = [](std::u16string_view text, int size, bool height) {
    HDC dc = GetDC(nullptr);
    // Converts points to pixels at the screen's resolution: 12 points at 96 dpi give 12 * 96 / 72
    // = 16.
    HFONT f = CreateFontW(-MulDiv(size, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                          DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    HGDIOBJ old = SelectObject(dc, f);
    SIZE s{};
    std::wstring w = W(text);
    GetTextExtentPoint32W(dc, w.c_str(), static_cast<int>(w.size()), &s);
    // The font must leave the device context before it is deleted, and the context is released on
    // each call, as screen contexts are a shared resource.
    SelectObject(dc, old);
    DeleteObject(f);
    ReleaseDC(nullptr, dc);
    return height ? static_cast<int>(s.cy) : static_cast<int>(s.cx);
  };
  return {[measure](std::u16string_view t, int size) { return measure(t, size, false); },
          [measure](std::u16string_view t, int size) { return measure(t, size, true); }};
}

}  // namespace vr::shell::win
