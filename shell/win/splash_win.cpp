#include "shell/win/splash_win.hpp"

#include <algorithm>

#include "platform/win/wstr.hpp"
#include "shell/ini_sections.hpp"

namespace vr::shell::win {

using vr::win::W;
using vr::win::WP;

namespace {

constexpr wchar_t kSplashClass[] = L"TSplashScreen";
constexpr int kMargin = 20;
constexpr int kRowWidth = 434;
constexpr int kClientWidth = kRowWidth + 2 * kMargin;
// Vertical places of the parts (client coordinates).
constexpr int kStatusRowTop = 132;
constexpr int kResultTop = 160;
constexpr int kAnimationTop = 186;
constexpr int kUpdateTop = 212;
constexpr int kUpdateHeight = 86;

HFONT Font(const wchar_t* face, int pixels, bool bold) {
  return CreateFontW(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0,
                     face);
}

void Text(HDC dc, HFONT font, COLORREF color, const std::u16string& text, RECT r, UINT format) {
  SelectObject(dc, font);
  SetTextColor(dc, color);
  DrawTextW(dc, WP(text), -1, &r, format | DT_NOPREFIX | DT_SINGLELINE);
}

SIZE Extent(HDC dc, HFONT font, const std::u16string& text) {
  SelectObject(dc, font);
  SIZE s{};
  GetTextExtentPoint32W(dc, WP(text), static_cast<int>(text.size()), &s);
  return s;
}

// Sleeps without looking at the message queue.
void HoldWithoutMessages(uint32_t ms) {
  if (ms) Sleep(ms);
}

}  // namespace

TDateTime NowAsDateTime() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  FILETIME ft;
  SystemTimeToFileTime(&st, &ft);
  ULARGE_INTEGER u;
  u.LowPart = ft.dwLowDateTime;
  u.HighPart = ft.dwHighDateTime;
  // FILETIME counts 100 ns from 1 January 1601, 109205 days before 30 December 1899.
  return static_cast<double>(u.QuadPart) / 864000000000.0 - 109205.0;
}

void DisableGhosting() {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (!user32) return;
  using Fn = void(WINAPI*)();
  auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, "DisableProcessWindowsGhosting")));
  if (fn) fn();
}

TSplashScreen::TSplashScreen(HINSTANCE instance, IRegistry& registry, std::u16string_view customKey, int& updateDue,
                             uint32_t firstWaitStepMs, uint32_t lastWaitMs)
    : updateDue_(updateDue), firstWaitStepMs_(firstWaitStepMs), lastWaitMs_(lastWaitMs) {
  DisableGhosting();
  panel2_ = false;
  SplashFormCreate(registry, customKey, NowAsDateTime(), updateDue_);

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WndProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = kSplashClass;
  RegisterClassExW(&wc);
  title_ = u"Vantorel";
  label1_ = u"Start Services";
  label3_ = u"Please be patient !";
  label5_ = u"Warning !";
  titleFont_ = Font(L"Algerian", 23, false);
  bigFont_ = Font(L"Rockwell", 23, true);
  resultFont_ = Font(L"Tahoma", 15, true);
  statusFont_ = Font(L"Tahoma", MulDiv(11, 96, 72), true);
  panelFont_ = Font(L"Tahoma", 13, false);
  hwnd_ = CreateWindowExW(WS_EX_TOPMOST, kSplashClass, L"Vantorel", WS_POPUP | WS_BORDER, 0, 0, 10, 10, nullptr,
                          nullptr, instance, nullptr);
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  Layout();
}

TSplashScreen::~TSplashScreen() {
  view_.labels.clear();
  if (hwnd_) DestroyWindow(hwnd_);
  for (HFONT f : {titleFont_, bigFont_, resultFont_, statusFont_, panelFont_})
    if (f) DeleteObject(f);
}

void TSplashScreen::Layout() {
  // Sized to the content with 20 pixels above and below, centred on the screen.
  const int bottom = (panel2_ || growForPanel_ ? kUpdateTop + kUpdateHeight : kAnimationTop + 18) + kMargin;
  RECT r{0, 0, kClientWidth, bottom};
  AdjustWindowRectEx(&r, WS_POPUP | WS_BORDER, FALSE, WS_EX_TOPMOST);
  const int w = r.right - r.left, h = r.bottom - r.top;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  SetWindowPos(hwnd_, HWND_TOPMOST, x, y, w, h, SWP_NOACTIVATE);
}

void TSplashScreen::SetStartTexts(const std::u16string& title, const std::u16string& status1,
                                  const std::u16string& wait1) {
  title_ = title;
  label1_ = status1;
  label3_ = wait1;
  label5_.clear();
  Repaint();
}

void TSplashScreen::Show() {
  animation_ = true;
  ShowWindow(hwnd_, SW_SHOWNA);
  UpdateWindow(hwnd_);
}

void TSplashScreen::Hide() { ShowWindow(hwnd_, SW_HIDE); }

void TSplashScreen::Repaint() {
  InvalidateRect(hwnd_, nullptr, TRUE);
  UpdateWindow(hwnd_);
  GdiFlush();
}

void TSplashScreen::Close(const CloseContext& ctx) {
  struct Done {
    int& due;
    ~Done() { due = 0; }
  } done{updateDue_};
  auto process = [&] {
    if (ctx.processMessages) ctx.processMessages();
  };
  // 1-2. The texts and the services of the .ini file.
  MemIniFile ini(ctx.iniPath);
  SplashCloseInput in;
  in.texts = ReadSplashCloseTexts(ini);
  in.names = ReadServiceNames(ini);
  for (const auto& name : in.names) in.running.push_back(ctx.isServiceRunning && ctx.isServiceRunning(name));
  in.watchedCount = ctx.watchedCount;
  in.watchedRunning = ctx.watchedRunning;
  in.currentHintText = ctx.currentHintText;
  in.updateDue = updateDue_;
  in.updateState = ctx.updateState;
  in.localVersionText = ctx.localVersionText;
  in.webVersionText = ctx.webVersionText;
  view_ = ComputeSplashClose(in);
  // The window takes the update panel's room now: it gets to the screen with the
  // message processing of step 5, before the panel is drawn in it.
  if (view_.showUpdatePanel) {
    growForPanel_ = true;
    Layout();
  }

  // 3. The first hold, then the animation goes.
  for (int i = 0; i < kSplashFirstWaitSteps; ++i) HoldWithoutMessages(firstWaitStepMs_);
  animation_ = false;

  // 4-5. The status row.
  Repaint();
  panel1_ = true;
  Repaint();
  process();
  // 6-8. The status line and the result line.
  label1_ = view_.label1;
  Repaint();
  process();
  label2_ = view_.label2;
  label3_ = view_.label3;
  label5_ = view_.label5;
  // 9. The update panel, drawn together with the result line: what is drawn after the
  // last message processing may not reach the screen before the hold ends (Wine shows
  // a window's drawing when its thread looks at its messages).
  if (view_.showUpdatePanel) panel2_ = true;
  Repaint();
  process();
  // 10. The last hold.
  Repaint();
  HoldWithoutMessages(lastWaitMs_);
}

LRESULT CALLBACK TSplashScreen::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<TSplashScreen*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self && msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    self->Paint(dc);
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (msg == WM_CLOSE) {
    ShowWindow(hwnd, SW_HIDE);  // closing hides; the start routine frees it
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

void TSplashScreen::Paint(HDC dc) {
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  // The product picture (100 by 100).
  RECT pic{kMargin, kMargin, kMargin + 100, kMargin + 100};
  TRIVERTEX v[2] = {{pic.left, pic.top, 0x2000, 0x8000, 0x3000, 0}, {pic.right, pic.bottom, 0xC000, 0xF000, 0xC000, 0}};
  GRADIENT_RECT gr{0, 1};
  GradientFill(dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_V);
  Text(dc, Font(L"Algerian", 72, true), RGB(255, 255, 255), u"V", pic, DT_CENTER | DT_VCENTER);
  DeleteObject(SelectObject(dc, titleFont_));

  const int left = kMargin + 100 + 16;
  Text(dc, titleFont_, RGB(0, 128, 0), title_, RECT{left, kMargin, kClientWidth - kMargin, kMargin + 30}, DT_LEFT);
  Text(dc, bigFont_, RGB(128, 0, 128), label1_, RECT{left, kMargin + 36, kClientWidth - kMargin, kMargin + 66},
       DT_LEFT);
  const RECT waitPlace{left, kMargin + 72, kClientWidth - kMargin, kMargin + 102};
  Text(dc, bigFont_, RGB(0, 0, 128), label3_, waitPlace, DT_LEFT);
  Text(dc, bigFont_, RGB(255, 0, 0), label5_, waitPlace, DT_LEFT);

  if (panel1_) {
    int rowWidth = 0;
    for (const auto& l : view_.labels) rowWidth += Extent(dc, statusFont_, l.text).cx;
    int x = kMargin + (kRowWidth - rowWidth) / 2;
    for (const auto& l : view_.labels) {
      const int w = Extent(dc, statusFont_, l.text).cx;
      Text(dc, statusFont_, l.running ? RGB(0, 128, 0) : RGB(255, 0, 0), l.text,
           RECT{x, kStatusRowTop, x + w, kStatusRowTop + 21}, DT_LEFT | DT_VCENTER);
      x += w;
    }
  }
  Text(dc, resultFont_, RGB(0, 0, 255), label2_, RECT{kMargin, kResultTop, kMargin + kRowWidth, kResultTop + 22},
       DT_CENTER);

  if (animation_) {
    // The animation's still frame: a row of dots (nothing moves while the start holds).
    HBRUSH b = CreateSolidBrush(RGB(0, 128, 0));
    HGDIOBJ ob = SelectObject(dc, b);
    HGDIOBJ op = SelectObject(dc, GetStockObject(NULL_PEN));
    for (int i = 0; i < 5; ++i) {
      const int cx = kClientWidth / 2 - 40 + i * 20;
      Ellipse(dc, cx - 5, kAnimationTop + 4, cx + 5, kAnimationTop + 14);
    }
    SelectObject(dc, op);
    SelectObject(dc, ob);
    DeleteObject(b);
  }

  if (panel2_) {
    RECT p{kMargin, kUpdateTop, kMargin + kRowWidth, kUpdateTop + kUpdateHeight};
    DrawEdge(dc, &p, EDGE_ETCHED, BF_RECT);
    const int l = p.left + 10, mid = p.left + 150;
    Text(dc, resultFont_, RGB(0, 0, 0), u"Vantorel for Harbexserver", RECT{l, p.top + 6, p.right - 10, p.top + 24},
         DT_LEFT);
    Text(dc, panelFont_, RGB(0, 0, 0), u"Your version:", RECT{l, p.top + 28, mid, p.top + 44}, DT_LEFT);
    Text(dc, panelFont_, RGB(255, 0, 0), view_.yourVersion, RECT{mid, p.top + 28, p.right - 10, p.top + 44}, DT_LEFT);
    Text(dc, panelFont_, RGB(0, 0, 0), u"Latest version:", RECT{l, p.top + 46, mid, p.top + 62}, DT_LEFT);
    Text(dc, panelFont_, RGB(0, 128, 0), view_.webVersion, RECT{mid, p.top + 46, p.right - 10, p.top + 62}, DT_LEFT);
    Text(dc, resultFont_, RGB(0, 0, 128), u"New Update Available", RECT{l, p.top + 64, p.right - 10, p.top + 82},
         DT_LEFT);
  }
  SelectObject(dc, oldFont);
}

}  // namespace vr::shell::win
