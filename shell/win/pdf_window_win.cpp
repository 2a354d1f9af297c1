/*
 * Shows a PDF file in a form with a button panel on the left and a viewer in the rest. The viewer
 * keeps two views over the same page sizes, pages_ for reading and thumbs_ for the strip beside
 * it, and draws both through one image cache. A step through pages_ ends in Changed, which brings
 * the scroll bar and the strip into line and asks for a repaint. A new size, scale or mode goes
 * through Relayout first. Load replaces the document; when that fails, a message is painted in its
 * place.
 */
#include "shell/win/pdf_window_win.hpp"

#include <windowsx.h>

#include <algorithm>

#include "platform/win/ui/colors.hpp"
#include "platform/win/ui/dpi.hpp"
#include "platform/win/ui/placement.hpp"
#include "platform/win/wstr.hpp"
#include "shell/win/shell_win.hpp"
#ifdef VR_HAVE_PDF_ENGINE
#include "shell/mupdf/pdf_engine_mupdf.hpp"
#endif

namespace vr::shell::win {

namespace {

// kMode0 to kMode2 (110 to 112) must stay consecutive and in the order of PdfDisplayMode: the
// radio group is given the first and last id, and a button's index is cast to the mode.
enum PdfControl { kPrev = 101, kNext, kFirst, kLast, kViewer, kModes = 109, kMode0, kMode1, kMode2 };
constexpr int kPanelWidth = 169;      // design pixels
constexpr int kHeaderHeight = 40;
constexpr int kThumbnailWidth = 132;
constexpr int kPageNumberMargin = 10;
constexpr int kWheelStep = 60;        // pixels a wheel notch scrolls (continuous)
// 192 MiB, shared by the large pages and the thumbnails.
constexpr size_t kCacheBytes = 192u << 20;
const COLORREF kBackground = RGB(0xF5, 0xF5, 0xF5);
const COLORREF kThumbBackground = RGB(0xE6, 0xE6, 0xE6);
const COLORREF kPageBorder = RGB(0xA0, 0xA0, 0xA0);
const ui::FontSpec kFont = ui::PointFont(L"Tahoma", 8);  // the panel's
const ui::FontSpec kHeaderFont = ui::PixelFont(L"Segoe UI", 16, true);
const ui::FontSpec kMessageFont = ui::PixelFont(L"Segoe UI", 15);

// Memory drawing: the viewer is double-buffered.
struct Buffer {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  // The bitmap is made from target, not from the new memory DC, which starts out monochrome and
  // would give a monochrome bitmap. The members are initialised in the order of their declaration,
  // so dc and bitmap exist when old is set.
  Buffer(HDC target, int w, int h)
      : dc(CreateCompatibleDC(target)), bitmap(CreateCompatibleBitmap(target, std::max(1, w), std::max(1, h))),
        old(SelectObject(dc, bitmap)) {}
  ~Buffer() {
    // The bitmap has to leave the DC first, since GDI does not delete a bitmap that is still
    // selected.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

void Fill(HDC dc, const RECT& r, COLORREF c) { FillRect(dc, &r, ui::SolidBrush(c)); }

// Grows outwards: r is the innermost ring. With r from 10 to 20 and a width of 2, the rings are 10
// to 20 and 9 to 21.
void Frame(HDC dc, RECT r, COLORREF c, int width) {
  for (int i = 0; i < width; ++i) {
    FrameRect(dc, &r, ui::SolidBrush(c));
    InflateRect(&r, 1, 1);
  }
}

}  // namespace

// --- TPdfViewer ---

TPdfViewer::TPdfViewer() : cache_(kCacheBytes) {
#ifdef VR_HAVE_PDF_ENGINE
  engine_ = MakeMuPdfEngine();
#endif
  // The strip stays continuous whatever mode the reader picks, because SetDisplayMode changes
  // pages_ alone.
  thumbs_.SetMode(PdfDisplayMode::Continuous);
}

TPdfViewer::~TPdfViewer() = default;

bool TPdfViewer::Create(HWND parent, int id) {
  Spec s;
  s.className = L"TAdvPDFViewer";
  s.style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
  s.parent = parent;
  s.id = id;
  s.centre = false;
  s.background = ui::SolidBrush(kBackground);
  if (!Window::Create(s)) return false;
  // A separate control rather than the window's own scroll bar, so that it can stand beside the
  // page area and below the header. It starts hidden and without a size; Relayout places and shows
  // it.
  scrollBar_ = CreateWindowExW(0, L"SCROLLBAR", nullptr, WS_CHILD | SBS_VERT, 0, 0, 0, 0, Handle(), nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  return true;
}

bool TPdfViewer::Load(const std::u16string& fileName) {
  document_.reset();
  // Images are asked for by page index and size, so those of the former document must go before
  // the new one is drawn.
  cache_.Clear();
  message_.clear();
  if (!engine_) {
    message_ = fileName.empty() ? std::u16string() : u"This build has no PDF engine: \"" + fileName + u"\" cannot be shown.";
  } else if (!fileName.empty()) {
    WinFilePort files;
    PdfOpenResult r = LoadPdfDocument(*engine_, files, fileName);
    document_ = std::move(r.document);
    message_ = std::move(r.message);
  }
  // Stays empty without a document, which leaves both views with no pages.
  std::vector<PdfPageSize> sizes;
  if (document_) {
    const int n = document_->PageCount();
    sizes.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) sizes.push_back(document_->PageSize(i));
  }
  pages_.SetPages(sizes);
  thumbs_.SetPages(std::move(sizes));
  // The window's text says what it shows, for screen readers: the failure, or the file.
  if (Handle()) SetWindowTextW(Handle(), vr::win::W(document_ ? fileName : message_).c_str());
  Relayout();
  return document_ != nullptr;
}

void TPdfViewer::SetHeader(const std::u16string& text) {
  header_ = text;
  if (Handle()) InvalidateRect(Handle(), nullptr, FALSE);
}

void TPdfViewer::SetDisplayMode(PdfDisplayMode mode) {
  pages_.SetMode(mode);
  Relayout();
}

void TPdfViewer::SetThumbnails(bool on) {
  thumbnails_ = on;
  Relayout();
}

void TPdfViewer::Turn(void (PdfView::*step)()) {
  (pages_.*step)();
  Changed();
}

// The strip has no width without a document, so the page area, which begins at its right edge,
// then takes the full width and the message is centred in it.
RECT TPdfViewer::ThumbnailArea() const {
  RECT c{};
  if (Handle()) GetClientRect(Handle(), &c);
  const int width = thumbnails_ && document_ ? Scale(kThumbnailWidth) : 0;
  return {0, std::min<LONG>(c.bottom, Scale(kHeaderHeight)), std::min<LONG>(c.right, width), c.bottom};
}

RECT TPdfViewer::PageArea() const {
  RECT c{};
  if (Handle()) GetClientRect(Handle(), &c);
  const RECT t = ThumbnailArea();
  LONG right = c.right;
  if (pages_.Mode() == PdfDisplayMode::Continuous && document_)
    right -= GetSystemMetricsForDpi(SM_CXVSCROLL, Dpi());
  // In continuous mode the strip for the scroll bar is left free on the right. At 96 DPI, with a
  // client width of 800 and a bar of 17 pixels, the thumbnails take 0 to 132, the pages 132 to 783
  // and the bar the rest. The maximum keeps the width from going negative in a narrow window.
  return {t.right, t.top, std::max(t.right, right), c.bottom};
}

void TPdfViewer::Relayout() {
  if (!Handle()) return;
  const RECT a = PageArea(), t = ThumbnailArea();
  // The views need their new sizes before Changed reads the content height and scroll position
  // from them.
  pages_.SetViewport(a.right - a.left, a.bottom - a.top, static_cast<int>(Dpi()));
  thumbs_.SetViewport(t.right - t.left, t.bottom - t.top, static_cast<int>(Dpi()));
  RECT c;
  GetClientRect(Handle(), &c);
  const bool bar = pages_.Mode() == PdfDisplayMode::Continuous && document_;
  MoveWindow(scrollBar_, a.right, a.top, c.right - a.right, a.bottom - a.top, TRUE);
  ShowWindow(scrollBar_, bar ? SW_SHOWNA : SW_HIDE);
  Changed();
}

void TPdfViewer::Changed() {
  if (!Handle()) return;
  SCROLLINFO si{sizeof si, SIF_ALL | SIF_DISABLENOSCROLL};
  si.nMin = 0;
  si.nMax = std::max(0, pages_.ContentHeight() - 1);
  // The last position a scroll bar reaches is nMax - nPage + 1, and this makes it equal ScrollMax.
  // With a content height of 1000 and a ScrollMax of 600, nMax is 999 and nPage 400, so the end is
  // 600. With nothing to scroll, nPage covers the whole range and the bar is shown disabled.
  si.nPage = static_cast<UINT>(pages_.ScrollMax() > 0 ? pages_.ContentHeight() - pages_.ScrollMax() : si.nMax + 1);
  si.nPos = pages_.ScrollPos();
  SetScrollInfo(scrollBar_, SB_CTL, &si, TRUE);
  // The current page's thumbnail stays in sight.
  if (thumbnails_ && document_) {
    const int current = pages_.CurrentPage();
    const auto shown = thumbs_.VisiblePages();
    const RECT t = ThumbnailArea();
    // A thumbnail cut off at the top or bottom counts as out of sight and is scrolled to. The
    // boxes are relative to the strip, hence the comparison with its height.
    const bool inSight = std::any_of(shown.begin(), shown.end(), [&](const PdfPlacedPage& p) {
      return p.index == current && p.box.top >= 0 && p.box.bottom <= t.bottom - t.top;
    });
    if (!inSight) thumbs_.GoTo(current);
  }
  InvalidateRect(Handle(), nullptr, FALSE);
}

void TPdfViewer::OnSize(int, int) { Relayout(); }

void TPdfViewer::OnDpiChanged(UINT) { Relayout(); }

void TPdfViewer::Wheel(int delta, POINT p) {
  const RECT t = ThumbnailArea();
  const int notches = delta / WHEEL_DELTA;
  if (PtInRect(&t, p)) {
    thumbs_.ScrollBy(-notches * Scale(kWheelStep));
    // Repaints the strip without calling Changed, which would scroll straight back to the current
    // page's thumbnail.
    InvalidateRect(Handle(), &t, FALSE);
    return;
  }
  if (pages_.Mode() == PdfDisplayMode::Continuous) {
    // A positive delta means the wheel was turned away from the user, hence the minus sign. A
    // delta of -240 is two notches and moves 120 pixels down at 96 DPI. The other modes turn one
    // step per message, however many notches it carries.
    pages_.ScrollBy(-notches * Scale(kWheelStep));
  } else if (notches < 0) {
    pages_.NextPage();
  } else if (notches > 0) {
    pages_.PreviousPage();
  }
  Changed();
}

void TPdfViewer::Click(POINT p) {
  const RECT t = ThumbnailArea();
  if (!PtInRect(&t, p)) return;
  // PageAt takes coordinates relative to the strip; a negative result means that no page was hit.
  const int page = thumbs_.PageAt(p.x - t.left, p.y - t.top);
  if (page < 0) return;
  pages_.GoTo(page);
  Changed();
}

void TPdfViewer::Scroll(int code) {
  SCROLLINFO si{sizeof si, SIF_ALL};
  GetScrollInfo(scrollBar_, SB_CTL, &si);
  // A page step keeps one line of the old view in sight: with 400 pixels shown and a line of 60,
  // it moves 340. In a very low window it is still at least one line.
  const int line = Scale(kWheelStep), page = std::max(line, static_cast<int>(si.nPage) - line);
  int y = pages_.ScrollPos();
  switch (code) {
    case SB_LINEUP: y -= line; break;
    case SB_LINEDOWN: y += line; break;
    case SB_PAGEUP: y -= page; break;
    case SB_PAGEDOWN: y += page; break;
    case SB_THUMBTRACK:
    // The position comes from GetScrollInfo because the message itself carries just 16 bits of it,
    // too few for a long document.
    case SB_THUMBPOSITION: y = si.nTrackPos; break;
    case SB_TOP: y = 0; break;
    case SB_BOTTOM: y = pages_.ScrollMax(); break;
    // Codes that move nothing, such as SB_ENDSCROLL, need no repaint.
    default: return;
  }
  pages_.ScrollTo(y);
  Changed();
}

LRESULT TPdfViewer::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;  // everything is painted, from a buffer
    case WM_MOUSEWHEEL: {
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      // Wheel messages carry screen coordinates, unlike the button message below, which is already
      // in client coordinates.
      ScreenToClient(Handle(), &p);
      Wheel(GET_WHEEL_DELTA_WPARAM(wp), p);
      return 0;
    }
    case WM_LBUTTONDOWN:
      Click({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    case WM_VSCROLL:
      Scroll(LOWORD(wp));
      return 0;
    case WM_DPICHANGED_AFTERPARENT:  // the form moved to a monitor of another scale
      ApplyDpi(ui::DpiOf(Handle()));
      Relayout();
      return 0;
  }
  return Window::HandleMessage(msg, wp, lp);
}

// Draws the visible pages of either view, moving their boxes from view coordinates to area. The
// clipping keeps a partly scrolled page out of the header and the neighbouring area. The current
// page is taken from pages_ even when the view is the strip, since that is the page to be marked
// there.
void TPdfViewer::DrawPages(HDC dc, const PdfView& view, const RECT& area, bool thumbnails) {
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  const int current = pages_.CurrentPage();
  for (const PdfPlacedPage& p : view.VisiblePages()) {
    const RECT box{area.left + p.box.left, area.top + p.box.top, area.left + p.box.right, area.top + p.box.bottom};
    RECT border = box;
    InflateRect(&border, 1, 1);
    Frame(dc, border, kPageBorder, 1);
    // Asked for at the exact pixel size of the box, because SetDIBitsToDevice below copies without
    // stretching.
    const PdfImage& image = cache_.Get(*document_, p.index, p.box.Width(), p.box.Height());
    if (image.Empty()) {
      Fill(dc, box, RGB(0xFF, 0xFF, 0xFF));  // a page the engine refused stays blank
    } else {
      BITMAPINFO bi{};
      bi.bmiHeader.biSize = sizeof bi.bmiHeader;
      bi.bmiHeader.biWidth = image.width;
      bi.bmiHeader.biHeight = -image.height;  // top-down rows
      bi.bmiHeader.biPlanes = 1;
      bi.bmiHeader.biBitCount = 32;
      bi.bmiHeader.biCompression = BI_RGB;
      SetDIBitsToDevice(dc, box.left, box.top, image.width, image.height, 0, 0, 0, image.height,
                        image.pixels.data(), &bi, DIB_RGB_COLORS);
    }
    if (thumbnails && p.index == current) {
      RECT mark = box;
      // The mark stands clear of the page border. For a box starting at x = 10 at 96 DPI, the
      // border is at 9 and the mark at 7 and 6.
      InflateRect(&mark, Scale(3), Scale(3));
      Frame(dc, mark, ui::ResolveColor(ui::clNavy), Scale(2));
    }
  }
  RestoreDC(dc, saved);
}

void TPdfViewer::OnPaint(HDC target, const RECT&) {
  RECT c;
  GetClientRect(Handle(), &c);
  // The whole client area is drawn here, whatever part was invalid, and reaches the screen in the
  // single BitBlt at the end, so no half-drawn state shows.
  Buffer b(target, c.right, c.bottom);
  HDC dc = b.dc;
  Fill(dc, c, kBackground);

  // The header: $00F5F5F5 to silver lightened by 30 percent, the header text on the left
  // and the page number on the right.
  const RECT h{0, 0, c.right, std::min<LONG>(c.bottom, Scale(kHeaderHeight))};
  const COLORREF end = ui::Lighten(ui::ResolveColor(ui::clSilver), 30);
  // TRIVERTEX colours have 16 bits per channel, so the 8-bit values move into the high byte.
  TRIVERTEX v[2] = {{h.left, h.top, 0xF500, 0xF500, 0xF500, 0},
                    {h.right, h.bottom, static_cast<COLOR16>(GetRValue(end) << 8),
                     static_cast<COLOR16>(GetGValue(end) << 8), static_cast<COLOR16>(GetBValue(end) << 8), 0}};
  GRADIENT_RECT gr{0, 1};
  GradientFill(dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_V);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ui::ResolveColor(ui::clNavy));
  HGDIOBJ oldFont = SelectObject(dc, FontAt(kHeaderFont));
  const std::u16string number = pages_.PageNumberText();
  RECT numberBox{h.left, h.top, h.right - Scale(kPageNumberMargin), h.bottom};
  DrawTextW(dc, vr::win::WP(number), -1, &numberBox, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // The number is measured in the font it was drawn with, so that the header text can end before
  // it and is shortened with an ellipsis instead of running into it.
  SIZE numberSize{};
  GetTextExtentPoint32W(dc, vr::win::WP(number), static_cast<int>(number.size()), &numberSize);
  RECT headerBox{h.left + Scale(kPageNumberMargin), h.top,
                 numberBox.right - numberSize.cx - Scale(kPageNumberMargin), h.bottom};
  DrawTextW(dc, vr::win::WP(header_), -1, &headerBox,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);

  if (document_) {
    const RECT t = ThumbnailArea();
    if (t.right > t.left) {
      Fill(dc, t, kThumbBackground);
      DrawPages(dc, thumbs_, t, true);
    }
    DrawPages(dc, pages_, PageArea(), false);
  } else if (!message_.empty()) {
    // Why there is no document: one sentence naming the file.
    SelectObject(dc, FontAt(kMessageFont));
    SetTextColor(dc, ui::ResolveColor(ui::clBlack));
    RECT m = PageArea();
    InflateRect(&m, -Scale(20), -Scale(20));
    RECT measure = m;
    // DT_CALCRECT draws nothing and changes the rectangle to fit the wrapped text, which is why a
    // copy is passed.
    DrawTextW(dc, vr::win::WP(message_), -1, &measure, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    const int height = measure.bottom - measure.top;
    // A third of the free height goes above the text: in an area of 400 pixels, a text of 40
    // starts 120 down. A text higher than the area starts at its top.
    m.top += std::max<LONG>(0, (m.bottom - m.top - height) / 3);
    DrawTextW(dc, vr::win::WP(message_), -1, &m, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  }
  // The buffer's own font goes back in before its DC is deleted; oldFont was saved at the first
  // font change, so the later one needs no saving.
  SelectObject(dc, oldFont);
  BitBlt(target, 0, 0, c.right, c.bottom, dc, 0, 0, SRCCOPY);
}

// --- TFormPdf ---

TFormPdf::TFormPdf(HINSTANCE, const std::u16string& lastFileName) : fileName_(lastFileName) {
  Spec winSpec;
  winSpec.className = L"TFormPdf";
  winSpec.title = u"PDF Viewer";
  // Not clipping its children: the group box paints no background of its own, the form
  // paints it (and the panel) before the controls paint.
  winSpec.style = WS_OVERLAPPEDWINDOW;
  Create(winSpec);
  // The designed window: 1007 x 607 pixels at 96 DPI, centred, inside the work area.
  const ScreenBox area = ui::WorkAreaFor(nullptr);
  // Sized after Create, since Scale needs the DPI of a window that exists, and centred after that,
  // when the size is final.
  SetWindowPos(Handle(), nullptr, 0, 0, std::min(Scale(1007), area.Width()), std::min(Scale(607), area.Height()),
               SWP_NOMOVE | SWP_NOZORDER);
  ui::Centre(Handle());
}

void TFormPdf::OnInit() {
  const DWORD button = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
  AddControl(L"BUTTON", u"Previous Page", button, 0, kPrev, kFont, 12, 12, 145, 30);
  AddControl(L"BUTTON", u"Next Page", button, 0, kNext, kFont, 12, 48, 145, 30);
  AddControl(L"BUTTON", u"First Page", button, 0, kFirst, kFont, 12, 84, 145, 30);
  AddControl(L"BUTTON", u"Last Page", button, 0, kLast, kFont, 12, 120, 145, 30);
  AddControl(L"BUTTON", u"Display Mode", WS_VISIBLE | BS_GROUPBOX, 0, kModes, kFont, 6, 160, 157, 100);
  // WS_GROUP on the first radio button starts the group: the arrow keys move within it, and
  // choosing one button clears the others.
  AddControl(L"BUTTON", u"Single Page", WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, kMode0, kFont, 13,
             182, 148, 22);
  AddControl(L"BUTTON", u"Double Page", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, kMode1, kFont, 13, 206, 148, 22);
  AddControl(L"BUTTON", u"Continous Top/Bottom", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, kMode2, kFont, 13, 230, 148,
             22);
  modes_ = ui::RadioGroup(Handle(), kMode0, kMode2);
  modes_.Select(displayMode_);
  // FormCreate: the last file of the message items, thumbnails on, display mode 2.
  viewer_.Create(Handle(), kViewer);
  // Thumbnails and mode are set before the load, so the first layout with pages already uses them.
  // The mode comes from the same field as the selected radio button, which keeps the two in step.
  viewer_.SetThumbnails(true);
  viewer_.SetDisplayMode(static_cast<PdfDisplayMode>(displayMode_));
  viewer_.Load(fileName_);
}

void TFormPdf::OnSize(int width, int height) {
  // The panel keeps its width and the viewer takes what remains, down to nothing in a window
  // narrower than the panel.
  MoveWindow(viewer_.Handle(), Scale(kPanelWidth), 0, std::max(0, width - Scale(kPanelWidth)), height, TRUE);
  RECT panel{0, 0, Scale(kPanelWidth), height};
  InvalidateRect(Handle(), &panel, TRUE);
}

LRESULT TFormPdf::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
    case WM_PRINTCLIENT: {
      // The panel behind the buttons; themed radio buttons and the group box paint their
      // background from it.
      RECT rc;
      GetClientRect(Handle(), &rc);
      rc.right = std::min<LONG>(rc.right, Scale(kPanelWidth));  // the viewer paints the rest
      FillRect(reinterpret_cast<HDC>(wp), &rc, GetSysColorBrush(COLOR_BTNFACE));
      return msg == WM_ERASEBKGND ? 1 : 0;
    }
    case WM_MOUSEWHEEL:  // from a focused button: the viewer scrolls
      // The screen coordinates pass through unchanged, as the viewer converts them itself. With
      // the pointer over the button panel, x comes out negative there, so the pages scroll and not
      // the thumbnails.
      return SendMessageW(viewer_.Handle(), msg, wp, lp);
  }
  return Window::HandleMessage(msg, wp, lp);
}

HBRUSH TFormPdf::OnCtlColor(UINT msg, HDC dc, HWND) {
  if (msg != WM_CTLCOLORSTATIC && msg != WM_CTLCOLORBTN) return nullptr;
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  SetBkMode(dc, TRANSPARENT);
  // A system brush, which belongs to Windows and must not be deleted. For other controls the null
  // result above names no brush.
  return GetSysColorBrush(COLOR_BTNFACE);
}

// Shows the window whether or not the load succeeds: after a failure the header stands above the
// viewer's message. The step to the first page comes before the load, so it acts on the pages
// shown until then.
void TFormPdf::Open(const std::u16string& header, const std::u16string& fileName) {
  messageHeader_ = header;
  fileName_ = fileName;
  viewer_.SetHeader(header);
  viewer_.Turn(&PdfView::FirstPage);
  // AdvPDFViewer1Loaded: the message's header once the document is there.
  if (viewer_.Load(fileName)) viewer_.SetHeader(messageHeader_);
  ShowWindow(Handle(), SW_SHOW);
  SetForegroundWindow(Handle());
  UpdateWindow(Handle());
}

bool TFormPdf::OnButtonClicked(int id) {
  // A radio button gives its index, so kMode1 gives 1; a negative index means one of the push
  // buttons, handled below.
  if (const int mode = modes_.IndexOf(id); mode >= 0) {
    displayMode_ = mode;
    viewer_.SetDisplayMode(static_cast<PdfDisplayMode>(mode));
    return true;
  }
  switch (id) {
    case kPrev: viewer_.Turn(&PdfView::PreviousPage); return true;
    case kNext: viewer_.Turn(&PdfView::NextPage); return true;
    case kFirst: viewer_.Turn(&PdfView::FirstPage); return true;
    case kLast: viewer_.Turn(&PdfView::LastPage); return true;
  }
  return false;
}

bool TFormPdf::OnClose() {
  // Hidden rather than destroyed, so the next Open finds the same window and viewer. The document
  // stays loaded until another Load replaces it.
  Hide();
  return true;
}

}  // namespace vr::shell::win
