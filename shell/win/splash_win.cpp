#include "shell/win/splash_win.hpp"

#include <algorithm>

#include "platform/win/ui/colors.hpp"
#include "platform/win/ui/dpi.hpp"
#include "platform/win/ui/placement.hpp"
#include "platform/win/wstr.hpp"
#include "shell/ini_sections.hpp"

namespace vr::shell::win {

using vr::win::W;
using vr::win::WP;

namespace {

constexpr int kMargin = 20;
constexpr int kRowWidth = 434;
constexpr int kClientWidth = kRowWidth + 2 * kMargin;
constexpr int kTextLeft = kMargin + 100 + 16;  // the texts beside the picture
// Vertical places of the parts (client coordinates).
constexpr int kStatusRowTop = 132;
constexpr int kResultTop = 160;
constexpr int kAnimationTop = 186;
constexpr int kUpdateTop = 212;
constexpr int kUpdateHeight = 86;

const ui::FontSpec kTitleFont = ui::PixelFont(L"Algerian", 23);
const ui::FontSpec kBigFont = ui::PixelFont(L"Rockwell", 23, true);
const ui::FontSpec kResultFont = ui::PixelFont(L"Tahoma", 15, true);
const ui::FontSpec kStatusFont = ui::PointFont(L"Tahoma", 11, true);
const ui::FontSpec kPanelFont = ui::PixelFont(L"Tahoma", 13);
const ui::FontSpec kPictureFont = ui::PixelFont(L"Algerian", 72, true);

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

TSplashScreen::TSplashScreen(HINSTANCE instance, IRegistry& registry, std::u16string_view customKey, int& updateDue,
                             uint32_t firstWaitStepMs, uint32_t lastWaitMs)
    : updateDue_(updateDue), firstWaitStepMs_(firstWaitStepMs), lastWaitMs_(lastWaitMs) {
  ui::DisableGhosting();
  panel2_ = false;
  SplashFormCreate(registry, customKey, NowAsDateTime(), updateDue_);
  title_ = u"Vantorel";
  label1_ = u"Start Services";
  label3_ = u"Please be patient !";
  label5_ = u"Warning !";
  Spec winSpec;
  winSpec.className = L"TSplashScreen";
  winSpec.title = u"Vantorel";
  winSpec.style = WS_POPUP | WS_BORDER;
  winSpec.exStyle = WS_EX_TOPMOST;
  Create(winSpec);
  Layout();
}

TSplashScreen::~TSplashScreen() { view_.labels.clear(); }

void TSplashScreen::Layout() {
  // Sized to the content with 20 pixels above and below, centred on the screen.
  const int bottom = (panel2_ || growForPanel_ ? kUpdateTop + kUpdateHeight : kAnimationTop + 18) + kMargin;
  // As wide as the longest text beside the picture needs (design pixels), at least the
  // designed width.
  auto width = [](const ui::FontSpec& font, const std::u16string& text) {
    return static_cast<int>(ui::MeasureText(ui::Font(font, ui::kDesignDpi), W(text)).cx);
  };
  int texts = width(kTitleFont, title_);
  for (const std::u16string* t : {&label1_, &label3_, &label5_, &view_.label1, &view_.label3, &view_.label5})
    texts = std::max(texts, width(kBigFont, *t));
  clientWidth_ = std::max(kClientWidth, kTextLeft + texts + kMargin);
  PlaceCentred(clientWidth_, bottom);
  SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (dots_.Running()) StartAnimation();  // at its new place
}

RECT TSplashScreen::AnimationPlace() const {
  const int w = Scale(ui::AnimatedDots::kDesignWidth);
  const int left = (Scale(clientWidth_) - w) / 2, top = Scale(kAnimationTop + 4);
  return RECT{left, top, left + w, top + Scale(ui::AnimatedDots::kDesignHeight)};
}

void TSplashScreen::StartAnimation() {
  dots_.Start(Handle(), AnimationPlace(), RGB(0, 128, 0), GetSysColor(COLOR_BTNFACE));
}

void TSplashScreen::SetStartTexts(const std::u16string& title, const std::u16string& status1,
                                  const std::u16string& wait1) {
  title_ = title;
  label1_ = status1;
  label3_ = wait1;
  label5_.clear();
  Layout();
  Repaint();
}

void TSplashScreen::Show() {
  animation_ = true;
  ShowWindow(Handle(), SW_SHOWNA);
  StartAnimation();  // moves on while the configuration loads and the start holds
  UpdateWindow(Handle());
}

void TSplashScreen::Repaint() {
  InvalidateRect(Handle(), nullptr, TRUE);
  UpdateWindow(Handle());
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
  // The window takes the update panel's room (and the width of the texts to come) now:
  // it gets to the screen with the message processing of step 5, before they are drawn.
  growForPanel_ = view_.showUpdatePanel;
  Layout();

  // 3. The first hold, then the animation goes.
  for (int i = 0; i < kSplashFirstWaitSteps; ++i) HoldWithoutMessages(firstWaitStepMs_);
  dots_.Stop();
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

RECT TSplashScreen::RowFrom(HDC dc) const {
  HFONT status = FontAt(kStatusFont);
  int rowWidth = 0;
  for (const auto& l : view_.labels) rowWidth += Extent(dc, status, l.text).cx;
  const int left = (Scale(clientWidth_) - rowWidth) / 2;
  return RECT{left, Scale(kStatusRowTop), left + rowWidth, Scale(kStatusRowTop + 21)};
}

RECT TSplashScreen::StatusRow() const {
  HDC dc = GetDC(Handle());
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  const RECT r = RowFrom(dc);
  SelectObject(dc, old);
  ReleaseDC(Handle(), dc);
  return r;
}

RECT TSplashScreen::StatusPanel() const {
  const int left = (clientWidth_ - kRowWidth) / 2;
  return RECT{Scale(left), Scale(kStatusRowTop), Scale(left + kRowWidth), Scale(kStatusRowTop + 21)};
}

bool TSplashScreen::OnClose() {
  Hide();  // closing hides; the start routine frees it
  return true;
}

void TSplashScreen::OnPaint(HDC dc, const RECT&) {
  // Places in design pixels, drawn at the window's DPI.
  auto at = [this](int l, int t, int r, int b) { return RECT{Scale(l), Scale(t), Scale(r), Scale(b)}; };
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  // The product picture (100 by 100).
  const RECT pic = at(kMargin, kMargin, kMargin + 100, kMargin + 100);
  TRIVERTEX v[2] = {{pic.left, pic.top, 0x2000, 0x8000, 0x3000, 0}, {pic.right, pic.bottom, 0xC000, 0xF000, 0xC000, 0}};
  GRADIENT_RECT gr{0, 1};
  GradientFill(dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_V);
  Text(dc, FontAt(kPictureFont), RGB(255, 255, 255), u"V", pic, DT_CENTER | DT_VCENTER);

  const int left = kTextLeft, right = clientWidth_ - kMargin;
  Text(dc, FontAt(kTitleFont), RGB(0, 128, 0), title_, at(left, kMargin, right, kMargin + 30), DT_LEFT);
  Text(dc, FontAt(kBigFont), RGB(128, 0, 128), label1_, at(left, kMargin + 36, right, kMargin + 66), DT_LEFT);
  const RECT waitPlace = at(left, kMargin + 72, right, kMargin + 102);
  Text(dc, FontAt(kBigFont), RGB(0, 0, 128), label3_, waitPlace, DT_LEFT);
  Text(dc, FontAt(kBigFont), RGB(255, 0, 0), label5_, waitPlace, DT_LEFT);

  if (panel1_) {
    HFONT status = FontAt(kStatusFont);
    int x = RowFrom(dc).left;
    for (const auto& l : view_.labels) {
      const int w = Extent(dc, status, l.text).cx;
      Text(dc, status, l.running ? RGB(0, 128, 0) : RGB(255, 0, 0), l.text,
           RECT{x, Scale(kStatusRowTop), x + w, Scale(kStatusRowTop + 21)}, DT_LEFT | DT_VCENTER);
      x += w;
    }
  }
  Text(dc, FontAt(kResultFont), RGB(0, 0, 255), label2_, at(kMargin, kResultTop, clientWidth_ - kMargin, kResultTop + 22),
       DT_CENTER);

  if (animation_) dots_.Paint(dc);

  if (panel2_) {
    const int panelLeft = (clientWidth_ - kRowWidth) / 2;
    RECT p = at(panelLeft, kUpdateTop, panelLeft + kRowWidth, kUpdateTop + kUpdateHeight);
    DrawEdge(dc, &p, EDGE_ETCHED, BF_RECT);
    const int l = panelLeft + 10, mid = panelLeft + 150, r = panelLeft + kRowWidth - 10, t = kUpdateTop;
    Text(dc, FontAt(kResultFont), RGB(0, 0, 0), u"Vantorel for Harbexserver", at(l, t + 6, r, t + 24), DT_LEFT);
    Text(dc, FontAt(kPanelFont), RGB(0, 0, 0), u"Your version:", at(l, t + 28, mid, t + 44), DT_LEFT);
    Text(dc, FontAt(kPanelFont), RGB(255, 0, 0), view_.yourVersion, at(mid, t + 28, r, t + 44), DT_LEFT);
    Text(dc, FontAt(kPanelFont), RGB(0, 0, 0), u"Latest version:", at(l, t + 46, mid, t + 62), DT_LEFT);
    Text(dc, FontAt(kPanelFont), RGB(0, 128, 0), view_.webVersion, at(mid, t + 46, r, t + 62), DT_LEFT);
    Text(dc, FontAt(kResultFont), RGB(0, 0, 128), u"New Update Available", at(l, t + 64, r, t + 82), DT_LEFT);
  }
  SelectObject(dc, oldFont);
}

}  // namespace vr::shell::win
