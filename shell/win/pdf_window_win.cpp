#include "shell/win/pdf_window_win.hpp"

#include <shellapi.h>

#include <algorithm>

#include "platform/win/ui/colors.hpp"
#include "platform/win/ui/dpi.hpp"
#include "platform/win/ui/placement.hpp"
#include "platform/win/wstr.hpp"

namespace vr::shell::win {

namespace {
enum PdfControl { kPrev = 101, kNext, kFirst, kLast, kOpen, kModes = 109, kMode0, kMode1, kMode2 };
constexpr int kPanelWidth = 169;  // design pixels
constexpr int kHeaderHeight = 44;
const ui::FontSpec kFont = ui::PixelFont(L"Tahoma", 13);
}  // namespace

TFormPdf::TFormPdf(HINSTANCE, const std::u16string& lastFileName) : fileName_(lastFileName) {
  Spec winSpec;
  winSpec.className = L"TFormPdf";
  winSpec.title = u"PDF Viewer";
  winSpec.style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  Create(winSpec);
  // The designed window: 1007 x 607 pixels at 96 DPI, centred, inside the work area.
  const ScreenBox area = ui::WorkAreaFor(nullptr);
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
  AddControl(L"BUTTON", u"Display Mode", WS_VISIBLE | BS_GROUPBOX, 0, kModes, kFont, 8, 162, 155, 96);
  AddControl(L"BUTTON", u"Single Page", WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, kMode0, kFont, 16,
             182, 145, 20);
  AddControl(L"BUTTON", u"Double Page", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, kMode1, kFont, 16, 206, 145, 20);
  AddControl(L"BUTTON", u"Continous Top/Bottom", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, kMode2, kFont, 16, 230, 145, 20);
  AddControl(L"BUTTON", u"Open in the system's viewer", button, 0, kOpen, kFont, 190, 110, 220, 30);
  modes_ = ui::RadioGroup(Handle(), kMode0, kMode2);
  modes_.Select(displayMode_);
}

void TFormPdf::OnSize(int, int) { InvalidateRect(Handle(), nullptr, TRUE); }

void TFormPdf::Open(const std::u16string& header, const std::u16string& fileName) {
  header_ = header;
  fileName_ = fileName;
  InvalidateRect(Handle(), nullptr, TRUE);
  ShowWindow(Handle(), SW_SHOW);
  SetForegroundWindow(Handle());
  UpdateWindow(Handle());
}

void TFormPdf::OnPaint(HDC dc, const RECT&) {
  RECT client{};
  GetClientRect(Handle(), &client);
  RECT view{Scale(kPanelWidth), 0, client.right, client.bottom};
  FillRect(dc, &view, ui::SolidBrush(RGB(0xF5, 0xF5, 0xF5)));
  // The header: $00F5F5F5 to silver lightened by 30 percent.
  const COLORREF end = ui::Lighten(ui::ResolveColor(ui::clSilver), 30);
  TRIVERTEX v[2] = {{view.left, 0, 0xF500, 0xF500, 0xF500, 0},
                    {view.right, Scale(kHeaderHeight), static_cast<COLOR16>(GetRValue(end) << 8),
                     static_cast<COLOR16>(GetGValue(end) << 8), static_cast<COLOR16>(GetBValue(end) << 8), 0}};
  GRADIENT_RECT gr{0, 1};
  GradientFill(dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_V);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ui::ResolveColor(ui::clNavy));
  HGDIOBJ old = SelectObject(dc, FontAt(ui::PixelFont(L"Segoe UI", 16, true)));
  RECT h{view.left + Scale(10), 0, view.right - Scale(10), Scale(kHeaderHeight)};
  DrawTextW(dc, vr::win::WP(header_), -1, &h, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, FontAt(kFont));
  SetTextColor(dc, ui::ResolveColor(ui::clBlack));
  RECT f{view.left + Scale(21), Scale(60), view.right - Scale(10), Scale(100)};
  const std::u16string line = fileName_.empty() ? u"No document." : u"Document: " + fileName_;
  DrawTextW(dc, vr::win::WP(line), -1, &f, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
}

bool TFormPdf::OnButtonClicked(int id) {
  if (const int mode = modes_.IndexOf(id); mode >= 0) {
    displayMode_ = mode;
    return true;
  }
  // The document itself (a file the configuration names), not a link: the shell opens it.
  if (id == kOpen && !fileName_.empty())
    ShellExecuteW(Handle(), nullptr, vr::win::WP(fileName_), nullptr, nullptr, SW_SHOW);
  return id >= kPrev && id <= kOpen;
}

bool TFormPdf::OnClose() {
  Hide();
  return true;
}

}  // namespace vr::shell::win
