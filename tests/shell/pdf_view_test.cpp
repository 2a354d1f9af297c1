#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "fakes/memory_file_port.hpp"
#include "shell/pdf_view.hpp"

using namespace vr;
using namespace vr::shell;

namespace {

// Pages of 200 x 300 points; at 96 DPI their printed size is 267 x 400 pixels.
std::vector<PdfPageSize> Pages(int n) { return std::vector<PdfPageSize>(n, PdfPageSize{200, 300}); }

PdfView View(PdfDisplayMode mode, int pages, int width = 400, int height = 300, int dpi = 96) {
  PdfView v;
  v.SetPages(Pages(pages));
  v.SetViewport(width, height, dpi);
  v.SetMode(mode);
  return v;
}

TEST(PdfView, PagesStandWhereTheModePutsThem) {
  struct Case {
    const char* what;
    PdfDisplayMode mode;
    int dpi, width, height;
    std::vector<PdfPlacedPage> expected;
  } cases[] = {
      // Shrunk to the area's height, centred.
      {"single", PdfDisplayMode::SinglePage, 96, 400, 300, {{0, {103, 5, 296, 295}}}},
      // Two pages side by side, 5 pixels apart, shrunk to the width.
      {"double", PdfDisplayMode::DoublePage, 96, 400, 300, {{0, {5, 5, 198, 294}}, {1, {203, 5, 396, 294}}}},
      // Never above the printed size; a column scrolled through, 5 pixels apart.
      {"continuous", PdfDisplayMode::Continuous, 96, 400, 300, {{0, {66, 5, 333, 405}}}},
      // At 150 %: twice the points, margins of 7 pixels.
      {"single 150 %", PdfDisplayMode::SinglePage, 144, 600, 450, {{0, {154, 7, 445, 443}}}},
      {"continuous 150 %", PdfDisplayMode::Continuous, 144, 600, 450, {{0, {100, 7, 500, 607}}}},
  };
  for (const auto& c : cases) {
    const PdfView v = View(c.mode, 3, c.width, c.height, c.dpi);
    const auto shown = v.VisiblePages();
    ASSERT_EQ(shown.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].index, c.expected[i].index) << c.what;
      EXPECT_EQ(shown[i].box, c.expected[i].box) << c.what << " page " << i;
    }
  }
}

TEST(PdfView, PageButtonsMoveThroughTheDocument) {
  using Step = std::function<void(PdfView&)>;
  const Step next = [](PdfView& v) { v.NextPage(); }, prev = [](PdfView& v) { v.PreviousPage(); },
             first = [](PdfView& v) { v.FirstPage(); }, last = [](PdfView& v) { v.LastPage(); },
             goto3 = [](PdfView& v) { v.GoTo(3); };
  struct Case {
    const char* what;
    PdfDisplayMode mode;
    std::vector<std::pair<Step, const char*>> steps;  // a step and the page number after it
  } cases[] = {
      {"single", PdfDisplayMode::SinglePage,
       {{next, "2 / 5"}, {next, "3 / 5"}, {last, "5 / 5"}, {next, "5 / 5"}, {prev, "4 / 5"}, {first, "1 / 5"},
        {prev, "1 / 5"}, {goto3, "4 / 5"}}},
      // Two pages a step; the number is the left page's.
      {"double", PdfDisplayMode::DoublePage,
       {{next, "3 / 5"}, {next, "5 / 5"}, {next, "5 / 5"}, {prev, "3 / 5"}, {first, "1 / 5"}, {last, "5 / 5"},
        {goto3, "3 / 5"}}},
      {"continuous", PdfDisplayMode::Continuous,
       {{next, "2 / 5"}, {last, "5 / 5"}, {prev, "4 / 5"}, {first, "1 / 5"}, {goto3, "4 / 5"}}},
  };
  for (const auto& c : cases) {
    PdfView v = View(c.mode, 5);
    EXPECT_EQ(v.PageNumberText(), u"1 / 5") << c.what;
    int i = 0;
    for (const auto& [step, text] : c.steps) {
      step(v);
      EXPECT_EQ(Utf16ToUtf8(v.PageNumberText()), text) << c.what << " step " << i++;
    }
  }
}

TEST(PdfView, ContinuousPageButtonsScrollToThePage) {
  PdfView v = View(PdfDisplayMode::Continuous, 5);
  v.NextPage();
  EXPECT_EQ(v.ScrollPos(), 405);  // page 2 at the top, below its margin
  ASSERT_FALSE(v.VisiblePages().empty());
  EXPECT_EQ(v.VisiblePages().front().index, 1);
  EXPECT_EQ(v.VisiblePages().front().box.top, 5);
  // In a tall area the last pages cannot reach the top: the last page is still current.
  PdfView tall = View(PdfDisplayMode::Continuous, 5, 400, 1000);
  tall.LastPage();
  EXPECT_EQ(tall.ScrollPos(), tall.ScrollMax());
  EXPECT_EQ(tall.ContentHeight(), 5 + 5 * 405);
  EXPECT_EQ(tall.CurrentPage(), 4);
  EXPECT_EQ(tall.PageNumberText(), u"5 / 5");
}

TEST(PdfView, ScrollingShowsOnlyThePagesInTheArea) {
  PdfView v = View(PdfDisplayMode::Continuous, 200);
  EXPECT_EQ(v.VisiblePages().size(), 1u);
  v.ScrollTo(300);  // the lower part of page 1 and the upper part of page 2
  auto shown = v.VisiblePages();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].index, 0);
  EXPECT_EQ(shown[0].box.bottom, 105);
  EXPECT_EQ(shown[1].index, 1);
  EXPECT_EQ(shown[1].box.top, 110);
  EXPECT_EQ(v.CurrentPage(), 0);
  v.ScrollTo(404);
  EXPECT_EQ(v.CurrentPage(), 0);  // one row of page 1 still shows
  v.ScrollTo(405);
  EXPECT_EQ(v.CurrentPage(), 1);
  v.ScrollBy(1000000);
  EXPECT_EQ(v.ScrollPos(), v.ScrollMax());
  EXPECT_EQ(v.VisiblePages().back().index, 199);
  v.ScrollTo(-50);
  EXPECT_EQ(v.ScrollPos(), 0);
  // The other modes do not scroll.
  PdfView single = View(PdfDisplayMode::SinglePage, 5);
  single.ScrollBy(100);
  EXPECT_EQ(single.ScrollPos(), 0);
  EXPECT_EQ(single.ScrollMax(), 0);
}

TEST(PdfView, ModeAndSizeChangesKeepTheCurrentPage) {
  PdfView v = View(PdfDisplayMode::SinglePage, 7);
  v.GoTo(3);
  v.SetMode(PdfDisplayMode::DoublePage);
  EXPECT_EQ(v.CurrentPage(), 2);  // the spread holding page 4 begins with page 3
  v.SetMode(PdfDisplayMode::Continuous);
  EXPECT_EQ(v.CurrentPage(), 2);
  EXPECT_EQ(v.VisiblePages().front().index, 2);
  v.SetViewport(800, 600, 144);
  EXPECT_EQ(v.CurrentPage(), 2);
  EXPECT_EQ(v.VisiblePages().front().index, 2);
  v.SetMode(PdfDisplayMode::SinglePage);
  EXPECT_EQ(v.CurrentPage(), 2);
}

TEST(PdfView, EmptyAndOddDocuments) {
  PdfView none = View(PdfDisplayMode::Continuous, 0);
  EXPECT_EQ(none.PageNumberText(), u"");
  none.NextPage();
  none.LastPage();
  EXPECT_TRUE(none.VisiblePages().empty());
  EXPECT_EQ(none.PageAt(10, 10), -1);
  // An odd page count ends with one page alone in double page mode.
  PdfView odd = View(PdfDisplayMode::DoublePage, 3);
  odd.LastPage();
  ASSERT_EQ(odd.VisiblePages().size(), 1u);
  EXPECT_EQ(odd.VisiblePages()[0].index, 2);
  // A page whose size could not be read stands as a US Letter page.
  PdfView v;
  v.SetPages({{0, 0}, {200, 300}});
  v.SetViewport(400, 300, 96);
  v.SetMode(PdfDisplayMode::SinglePage);
  const auto box = v.VisiblePages()[0].box;
  EXPECT_NEAR(static_cast<double>(box.Width()) / box.Height(), 612.0 / 792.0, 0.01);
  // An area too small for a page still gives pages of at least one pixel.
  PdfView tiny = View(PdfDisplayMode::SinglePage, 2, 3, 3);
  ASSERT_EQ(tiny.VisiblePages().size(), 1u);
  EXPECT_GE(tiny.VisiblePages()[0].box.Width(), 1);
}

TEST(PdfView, PageAtFindsTheClickedPage) {
  const PdfView v = View(PdfDisplayMode::DoublePage, 4);
  EXPECT_EQ(v.PageAt(10, 100), 0);
  EXPECT_EQ(v.PageAt(300, 100), 1);
  EXPECT_EQ(v.PageAt(200, 100), -1);  // between the pages
  EXPECT_EQ(v.PageAt(10, 299), -1);   // below them
}

// A document whose renders are counted; page 3 is refused by the engine.
class CountingDocument : public IPdfDocument {
 public:
  int PageCount() const override { return 200; }
  PdfPageSize PageSize(int) override { return {200, 300}; }
  PdfImage Render(int index, int width, int height) override {
    ++renders[index];
    if (index == 3) return {};
    return {width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, 0x123456u + index)};
  }
  std::map<int, int> renders;
};

// What a paint does: every visible page from the cache.
void Paint(const PdfView& v, PdfPageCache& cache, IPdfDocument& doc) {
  for (const auto& p : v.VisiblePages()) cache.Get(doc, p.index, p.box.Width(), p.box.Height());
}

TEST(PdfPageCache, RendersOnlyVisiblePagesAndKeepsThemForScrollingBack) {
  CountingDocument doc;
  PdfPageCache cache(64u << 20);
  PdfView v = View(PdfDisplayMode::Continuous, 200);
  Paint(v, cache, doc);
  EXPECT_EQ(doc.renders, (std::map<int, int>{{0, 1}}));
  v.ScrollTo(300);
  Paint(v, cache, doc);
  v.ScrollTo(0);
  Paint(v, cache, doc);
  EXPECT_EQ(doc.renders, (std::map<int, int>{{0, 1}, {1, 1}}));
  // A page refused by the engine is asked once.
  v.GoTo(3);
  Paint(v, cache, doc);
  Paint(v, cache, doc);
  EXPECT_EQ(doc.renders[3], 1);
  EXPECT_TRUE(cache.Get(doc, 3, 267, 400).Empty());
  // A new size (the display scale changed) renders anew.
  v.SetViewport(600, 450, 144);
  Paint(v, cache, doc);
  EXPECT_EQ(doc.renders[3], 2);
  EXPECT_EQ(cache.Renders(), 4);  // pages 1, 2 and 4 at 100 %, page 4 at 150 %
}

TEST(PdfPageCache, DropsTheLeastRecentlyUsedPagesBeyondItsBudget) {
  CountingDocument doc;
  const size_t page = 10u * 10u * 4u;
  PdfPageCache cache(2 * page);
  cache.Get(doc, 0, 10, 10);
  cache.Get(doc, 1, 10, 10);
  EXPECT_EQ(cache.Get(doc, 0, 10, 10).pixels[0], 0x123456u);  // page 1 used again
  cache.Get(doc, 2, 10, 10);
  EXPECT_TRUE(cache.Has(0, 10, 10));
  EXPECT_FALSE(cache.Has(1, 10, 10));
  EXPECT_TRUE(cache.Has(2, 10, 10));
  EXPECT_EQ(cache.Bytes(), 2 * page);
  // A page larger than the whole budget is still kept while it is the latest.
  const PdfImage& big = cache.Get(doc, 5, 40, 40);
  EXPECT_EQ(big.width, 40);
  EXPECT_EQ(cache.Count(), 1u);
  cache.Clear();
  EXPECT_EQ(cache.Count(), 0u);
  EXPECT_EQ(cache.Bytes(), 0u);
}

// A document engine that is never reached when the file cannot be read.
class NoEngine : public IPdfEngine {
 public:
  PdfOpenResult OpenBytes(std::string) override {
    ADD_FAILURE() << "the engine was asked";
    return {};
  }
};

TEST(PdfDocumentLoad, FailuresNameTheFile) {
  fakes::MemoryFilePort files;
  NoEngine engine;
  struct Case {
    std::u16string name;
    PdfOpenStatus status;
    std::u16string message;
  } cases[] = {
      {u"C:\\docs\\gone.pdf", PdfOpenStatus::Missing, u"The file \"C:\\docs\\gone.pdf\" does not exist."},
      {u"", PdfOpenStatus::NoFile, u"No document was named."},
  };
  for (const auto& c : cases) {
    const auto r = LoadPdfDocument(engine, files, c.name);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.document, nullptr);
  }
  EXPECT_EQ(PdfOpenMessage(PdfOpenStatus::Unreadable, u"a.pdf"), u"The file \"a.pdf\" cannot be read.");
  EXPECT_EQ(PdfOpenMessage(PdfOpenStatus::Damaged, u"a.pdf"),
            u"The file \"a.pdf\" is not a PDF document or is damaged.");
  EXPECT_EQ(PdfOpenMessage(PdfOpenStatus::Password, u"a.pdf"),
            u"The file \"a.pdf\" is protected by a password and cannot be shown.");
}

}  // namespace
