#include "shell/win/message_flash_win.hpp"

#include "platform/ini.hpp"
#include <algorithm>

#include "platform/win/ui/colors.hpp"
#include "platform/win/ui/placement.hpp"
#include "platform/win/wstr.hpp"

namespace vr::shell::win {

namespace {
constexpr int kPanelHeight = 50;  // design pixels
constexpr int kRichId = 100;
}  // namespace

TFormMessageFlash::TFormMessageFlash(HINSTANCE) {
  sizes_.windowWidth = 743 + 8;  // the designed client area 743 x 525 until a message sizes it
  sizes_.windowHeight = 525 + 30;
  sizes_.richWidth = 750;
  sizes_.richHeight = 472;
  sizes_.panelWidth = 745;
  Spec winSpec;
  winSpec.className = L"TForm_MessageFlash";
  winSpec.title = u"Form Message Flash";
  winSpec.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  winSpec.exStyle = WS_EX_DLGMODALFRAME;
  winSpec.clientWidth = 743;
  winSpec.clientHeight = 525;
  Create(winSpec);
}

void TFormMessageFlash::OnInit() {
  rich_.Attach(AddControl(ui::RichEdit::ClassName(), u"",
                          WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_DISABLENOSCROLL |
                              ES_AUTOHSCROLL,
                          WS_EX_CLIENTEDGE, kRichId, ui::PointFont(L"Tahoma", 10), 0, kPanelHeight, 750, 472));
  if (!rich_) return;
  rich_.EnableLinks(true);
  rich_.Send(EM_EXLIMITTEXT, 0, 16 * 1024 * 1024);
  SetWordWrap(false);
}

void TFormMessageFlash::SetWordWrap(bool on) {
  wordWrap_ = on;
  if (rich_) rich_.SetWordWrap(on);
}

void TFormMessageFlash::Layout() {
  // The planned sizes at the display scale, kept inside the work area (the rich edit
  // gives up what the window cannot have; its scroll bars show the rest).
  const ScreenBox area = ui::WorkAreaFor(Handle());
  const int w = Scale(sizes_.windowWidth), h = Scale(sizes_.windowHeight);
  const int cutW = std::max(0, w - area.Width()), cutH = std::max(0, h - area.Height());
  SetWindowPos(Handle(), nullptr, 0, 0, w - cutW, h - cutH, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  MoveWindow(rich_.Handle(), 0, Scale(kPanelHeight), Scale(sizes_.richWidth) - cutW, Scale(sizes_.richHeight) - cutH,
             TRUE);
  // A window that is not on the screen yet, or that has grown out of the work area, comes
  // up centred and whole.
  RECT r{};
  GetWindowRect(Handle(), &r);
  if (!IsWindowVisible(Handle()) || r.left < area.left || r.top < area.top || r.right > area.right ||
      r.bottom > area.bottom)
    ui::Centre(Handle());
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TFormMessageFlash::OnDpiChanged(UINT) { Layout(); }

void TFormMessageFlash::Apply(const MessageItemPlan& plan) {
  std::string rtf;
  if (plan.kind == MessageKind::Rtf) {  // read first: a missing file raises before anything changes
    HANDLE f = CreateFileW(vr::win::WP(plan.fileName), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE) throw EFOpenError(u"Cannot open file \"" + plan.fileName + u"\".");
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got) rtf.append(buf, got);
    CloseHandle(f);
  }
  rich_.SetText(u"");
  if (plan.kind == MessageKind::Rtf && !rich_.LoadRtf(rtf))
    throw EFOpenError(u"Cannot read file \"" + plan.fileName + u"\".");
  sizes_ = plan;
  Layout();
  if (plan.picture >= 0) picture_ = plan.picture;
  title_ = plan.header;
  SetTitle(plan.header);
  if (plan.kind == MessageKind::Flash) {
    rich_.SetTextFormat(u"Tahoma", plan.fontSize, ui::ResolveColor(plan.fontColor));
    rich_.SetBackColor(ui::ResolveColor(plan.backColor));
    rich_.SetText(plan.text);
    rich_.SetTextFormat(u"Tahoma", plan.fontSize, ui::ResolveColor(plan.fontColor));
  } else {
    SetWordWrap(true);  // stays on for later messages
  }
  rich_.CaretToStart();
}

void TFormMessageFlash::Show() {
  ShowWindow(Handle(), SW_SHOW);
  SetForegroundWindow(Handle());
  UpdateWindow(Handle());
}

void TFormMessageFlash::OnPaint(HDC dc, const RECT&) {
  // The silver title panel across the top with one of the five pictures at its left.
  RECT panel{0, 0, Scale(sizes_.panelWidth), Scale(kPanelHeight)};
  FillRect(dc, &panel, ui::SolidBrush(ui::ResolveColor(ui::clSilver)));
  static const LPCWSTR icons[] = {IDI_INFORMATION, IDI_WARNING, IDI_ERROR, IDI_QUESTION, IDI_APPLICATION};
  if (picture_ >= 0 && picture_ < 5)
    DrawIconEx(dc, Scale(8), Scale(3), LoadIconW(nullptr, icons[picture_]), Scale(44), Scale(44), 0, nullptr,
               DI_NORMAL);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ui::ResolveColor(ui::clNavy));
  HGDIOBJ old = SelectObject(dc, FontAt(ui::PixelFont(L"Tahoma", 19, true)));
  DrawTextW(dc, vr::win::WP(title_), -1, &panel, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
}

bool TFormMessageFlash::OnNotify(const NMHDR& header, LRESULT& result) {
  // FLASHURLClick: the link through the program's one link policy.
  result = 0;
  return rich_.HandleLinkNotify(header);
}

bool TFormMessageFlash::OnClose() {
  Hide();
  return true;
}

}  // namespace vr::shell::win
