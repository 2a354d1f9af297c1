// The PDF window on the real window manager with the real engine: documents of solid
// colour pages that the test writes, the page buttons and display modes checked on the
// screen's pixels, and the failures shown in the window. Screenshots (VR_SHOT_DIR) at the
// display scale the test runs at.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fakes/pdf_maker.hpp"
#include "platform/strings.hpp"
#include "platform/win/ui/dpi.hpp"
#include "platform/win/wstr.hpp"
#include "shell/mupdf/pdf_engine_mupdf.hpp"
#include "shell/win/pdf_window_win.hpp"
#include "win/support/screenshots.hpp"
#include "win/support/waiting.hpp"

using namespace vr;
using namespace vr::shell;
using namespace vr::shell::win;
using vr::fakes::MakeSolidPdf;
using vr::fakes::SolidPage;
using vr::testsupport::Near;
using vr::testsupport::Pump;
using vr::testsupport::PumpUntil;
using vr::testsupport::ScreenPixel;

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00, kCyan = 0x00FFFF;

COLORREF Colorref(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

std::u16string TempFile(const std::string& name, const std::string& bytes) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  const std::string path = std::string(dir) + "vr_pdf_" + std::to_string(GetCurrentProcessId()) + "_" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return Utf8ToUtf16(path);
}

// The screen point at the middle of a shown page (its n-th place among the visible pages).
POINT PageCentre(TPdfViewer& viewer, size_t n = 0) {
  const auto shown = viewer.Pages().VisiblePages();
  if (n >= shown.size()) return {-1, -1};
  const RECT area = viewer.PageArea();
  POINT p{area.left + (shown[n].box.left + shown[n].box.right) / 2, area.top + (shown[n].box.top + shown[n].box.bottom) / 2};
  ClientToScreen(viewer.Handle(), &p);
  return p;
}

// Waits until the screen shows colour at p (the window painted); false after a bound.
bool ShowsColour(POINT p, uint32_t rgb) {
  return PumpUntil([&] { return Near(ScreenPixel(p.x, p.y), Colorref(rgb), 8); }, 5000);
}

void Click(HWND form, const wchar_t* caption) {
  HWND button = FindWindowExW(form, nullptr, L"Button", caption);
  ASSERT_NE(button, nullptr) << Utf16ToUtf8(vr::win::U(caption));
  SendMessageW(button, BM_CLICK, 0, 0);
}

class PdfWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // A line of text near the top of each page, away from the points the test reads.
    colours = TempFile("colours.pdf", MakeSolidPdf({{kRed, 200, 300, "Page 1"}, {kGreen, 200, 300, "Page 2"},
                                                    {kBlue, 200, 300, "Page 3"}, {kYellow, 200, 300, "Page 4"},
                                                    {kCyan, 200, 300, "Page 5"}}));
  }
  void TearDown() override { DeleteFileW(vr::win::W(colours).c_str()); }
  std::u16string colours;
};

TEST_F(PdfWindow, ShowsTheDocumentAndTurnsItsPages) {
  TFormPdf form(GetModuleHandleW(nullptr), u"");
  form.Open(u"Colour chart", colours);
  auto& viewer = form.Viewer();
  ASSERT_TRUE(viewer.Loaded()) << Utf16ToUtf8(viewer.Message());
  EXPECT_EQ(viewer.Header(), u"Colour chart");
  EXPECT_EQ(form.DisplayMode(), 2);  // continuous at start
  EXPECT_EQ(viewer.Pages().PageNumberText(), u"1 / 5");
  EXPECT_TRUE(ShowsColour(PageCentre(viewer), kRed)) << "page 1 is not on the screen";
  vr::testsupport::ShotWindow(form.Handle(), "pdf_window_continuous");

  Click(form.Handle(), L"Next Page");
  EXPECT_EQ(viewer.Pages().PageNumberText(), u"2 / 5");
  EXPECT_TRUE(ShowsColour(PageCentre(viewer), kGreen)) << "page 2 is not on the screen";

  // Single page: one page in the area; the buttons walk through the document.
  Click(form.Handle(), L"Single Page");
  EXPECT_EQ(form.DisplayMode(), 0);
  ASSERT_EQ(viewer.Pages().VisiblePages().size(), 1u);
  EXPECT_TRUE(ShowsColour(PageCentre(viewer), kGreen));
  Click(form.Handle(), L"Last Page");
  EXPECT_EQ(viewer.Pages().PageNumberText(), u"5 / 5");
  EXPECT_TRUE(ShowsColour(PageCentre(viewer), kCyan));
  Click(form.Handle(), L"Previous Page");
  EXPECT_TRUE(ShowsColour(PageCentre(viewer), kYellow));
  Click(form.Handle(), L"First Page");
  EXPECT_TRUE(ShowsColour(PageCentre(viewer), kRed));
  vr::testsupport::ShotWindow(form.Handle(), "pdf_window_single");

  // Double page: two pages side by side, two pages a step.
  Click(form.Handle(), L"Double Page");
  ASSERT_EQ(viewer.Pages().VisiblePages().size(), 2u);
  EXPECT_TRUE(ShowsColour(PageCentre(viewer, 0), kRed));
  EXPECT_TRUE(ShowsColour(PageCentre(viewer, 1), kGreen));
  Click(form.Handle(), L"Next Page");
  EXPECT_EQ(viewer.Pages().PageNumberText(), u"3 / 5");
  EXPECT_TRUE(ShowsColour(PageCentre(viewer, 0), kBlue));
  EXPECT_TRUE(ShowsColour(PageCentre(viewer, 1), kYellow));
  vr::testsupport::ShotWindow(form.Handle(), "pdf_window_double");
  form.Hide();
}

TEST_F(PdfWindow, RendersOnlyWhatShowsAndKeepsItForScrollingBack) {
  std::vector<SolidPage> pages(60, SolidPage{kBlue});
  pages[0].rgb = kRed;
  const std::u16string many = TempFile("many.pdf", MakeSolidPdf(pages));
  TFormPdf form(GetModuleHandleW(nullptr), u"");
  form.Open(u"Sixty pages", many);
  auto& viewer = form.Viewer();
  ASSERT_TRUE(viewer.Loaded());
  ASSERT_TRUE(ShowsColour(PageCentre(viewer), kRed));
  // The pages and thumbnails in sight, far fewer than the document's.
  const int first = viewer.Cache().Renders();
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 20);
  // Down the document with the wheel and back: nothing seen before is rendered again.
  HWND v = viewer.Handle();
  RECT area = viewer.PageArea();
  POINT inside{area.left + 10, area.top + 10};
  ClientToScreen(v, &inside);
  for (int i = 0; i < 3; ++i) SendMessageW(v, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(inside.x, inside.y));
  Pump();
  UpdateWindow(v);
  const int down = viewer.Cache().Renders();
  EXPECT_GT(viewer.Pages().ScrollPos(), 0);
  for (int i = 0; i < 3; ++i) SendMessageW(v, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(inside.x, inside.y));
  UpdateWindow(v);
  EXPECT_EQ(viewer.Pages().ScrollPos(), 0);
  EXPECT_TRUE(ShowsColour(PageCentre(viewer), kRed));
  EXPECT_EQ(viewer.Cache().Renders(), down);
  form.Hide();
  DeleteFileW(vr::win::W(many).c_str());
}

TEST_F(PdfWindow, FailuresAreToldInTheWindowWhichStaysUsable) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  const std::u16string missing = Utf8ToUtf16(std::string(dir) + "vr_no_such_document.pdf");
  const std::u16string text = TempFile("notes.pdf", "These are notes, not a PDF document.\r\n");
  const std::u16string locked = TempFile("locked.pdf", MakeSolidPdf({{kRed}}, true));
  const std::u16string folder = Utf8ToUtf16(std::string(dir) + "vr_pdf_folder.pdf");
  CreateDirectoryW(vr::win::W(folder).c_str(), nullptr);
  struct Case {
    const char* shot;
    std::u16string file, message;
  } cases[] = {
      {"pdf_window_missing", missing, u"The file \"" + missing + u"\" does not exist."},
      {"pdf_window_damaged", text, u"The file \"" + text + u"\" is not a PDF document or is damaged."},
      {"pdf_window_password", locked,
       u"The file \"" + locked + u"\" is protected by a password and cannot be shown."},
      {nullptr, folder, u"The file \"" + folder + u"\" cannot be read."},
  };
  TFormPdf form(GetModuleHandleW(nullptr), u"");
  for (const auto& c : cases) {
    form.Open(u"Manual", c.file);
    EXPECT_FALSE(form.Viewer().Loaded());
    EXPECT_EQ(form.Viewer().Message(), c.message);
    EXPECT_EQ(form.Viewer().Pages().PageNumberText(), u"");
    EXPECT_TRUE(IsWindowVisible(form.Handle()));
    // The buttons do nothing harmful without a document.
    Click(form.Handle(), L"Next Page");
    Click(form.Handle(), L"Last Page");
    Click(form.Handle(), L"Single Page");
    Click(form.Handle(), L"Continous Top/Bottom");
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutW(form.Handle(), WM_NULL, 0, 0, SMTO_BLOCK, 5000, &answer), 0);
    if (c.shot) vr::testsupport::ShotWindow(form.Handle(), c.shot);
  }
  // The next good document shows as usual.
  form.Open(u"Colour chart", colours);
  ASSERT_TRUE(form.Viewer().Loaded());
  EXPECT_TRUE(ShowsColour(PageCentre(form.Viewer()), kRed));
  form.Hide();
  DeleteFileW(vr::win::W(text).c_str());
  DeleteFileW(vr::win::W(locked).c_str());
  RemoveDirectoryW(vr::win::W(folder).c_str());
}

TEST_F(PdfWindow, ControlsFitTheirTextsAtTheDisplayScale) {
  TFormPdf form(GetModuleHandleW(nullptr), u"");
  form.Open(u"Colour chart", colours);
  Pump();
  // Every button and radio button is wide enough for its caption in its own font.
  for (const wchar_t* caption : {L"Previous Page", L"Next Page", L"First Page", L"Last Page", L"Single Page",
                                 L"Double Page", L"Continous Top/Bottom"}) {
    HWND b = FindWindowExW(form.Handle(), nullptr, L"Button", caption);
    ASSERT_NE(b, nullptr);
    HDC dc = GetDC(b);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(b, WM_GETFONT, 0, 0)));
    SIZE text{};
    GetTextExtentPoint32W(dc, caption, static_cast<int>(wcslen(caption)), &text);
    SelectObject(dc, old);
    ReleaseDC(b, dc);
    RECT r;
    GetClientRect(b, &r);
    const bool radio = (GetWindowLongW(b, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
    // A radio button's circle and gap take about 20 design pixels.
    const int needed = text.cx + (radio ? ui::Scale(20, form.Dpi()) : ui::Scale(8, form.Dpi()));
    EXPECT_GE(r.right, needed) << Utf16ToUtf8(vr::win::U(caption));
  }
  // Inside the group box, between the radio buttons and beside them, the panel shows,
  // not black.
  HWND radio = FindWindowExW(form.Handle(), nullptr, L"Button", L"Double Page");
  HWND group = FindWindowExW(form.Handle(), nullptr, L"Button", L"Display Mode");
  RECT r, g;
  GetWindowRect(radio, &r);
  GetWindowRect(group, &g);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_TRUE(PumpUntil([&] { return Near(ScreenPixel((r.left + r.right) / 2, r.bottom), face, 8); }, 5000));
  EXPECT_TRUE(Near(ScreenPixel((g.left + g.right) / 2, g.bottom - 4), face, 8));
  EXPECT_TRUE(Near(ScreenPixel((r.left + r.right) / 2, r.top - 1), face, 8));
  vr::testsupport::ShotWindow(form.Handle(), "pdf_window");
  form.Hide();
}

}  // namespace

namespace {

// The engine as cross-built: a text in a font the document does not embed is drawn with
// the built-in standard fonts.
TEST(PdfEngineAsBuilt, DrawsTextInAStandardFont) {
  auto engine = MakeMuPdfEngine();
  auto r = engine->OpenBytes(MakeSolidPdf({{0xFFFFFF, 200, 100, "Hello, World"}, {0xFFFFFF, 200, 100}}));
  ASSERT_EQ(r.status, PdfOpenStatus::Ok);
  const auto dark = [](const PdfImage& image) {
    int n = 0;
    for (uint32_t p : image.pixels) n += (p & 0xFFFFFF) < 0x404040;
    return n;
  };
  const PdfImage text = r.document->Render(0, 400, 200), blank = r.document->Render(1, 400, 200);
  ASSERT_FALSE(text.Empty());
  EXPECT_GT(dark(text), 200);
  EXPECT_EQ(dark(blank), 0);
}

}  // namespace
