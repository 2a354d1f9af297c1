// The PDF engine (MuPDF) behind the document port, on documents the tests write.
#include <gtest/gtest.h>

#include "fakes/memory_file_port.hpp"
#include "fakes/pdf_maker.hpp"
#include "shell/mupdf/pdf_engine_mupdf.hpp"

using namespace vr;
using namespace vr::shell;
using vr::fakes::MakeSolidPdf;

namespace {

// Compares the three low bytes of each pixel with the same bytes of rgb and ignores the top byte.
// An empty image counts as a failure, since the loop over no pixels would otherwise report success
// for a refused render.
bool AllPixels(const PdfImage& image, uint32_t rgb) {
  if (image.Empty()) return false;
  for (uint32_t p : image.pixels) {
    for (int shift : {0, 8, 16}) {
      const int got = (p >> shift) & 0xFF, want = (rgb >> shift) & 0xFF;
      // One step of rounding per channel is allowed: 0xFE passes for 0xFF, 0xFD does not. The
      // values are signed ints, so both differences can go below zero without wrapping.
      if (got - want > 1 || want - got > 1) return false;
    }
  }
  return true;
}

TEST(MuPdfEngine, RendersEachPageInItsColourAndSize) {
  auto engine = MakeMuPdfEngine();
  auto r = engine->OpenBytes(MakeSolidPdf({{0xFF0000, 200, 300}, {0x00FF00, 300, 200}, {0x0000FF, 100, 100}}));
  ASSERT_EQ(r.status, PdfOpenStatus::Ok);
  auto& doc = *r.document;
  ASSERT_EQ(doc.PageCount(), 3);
  EXPECT_DOUBLE_EQ(doc.PageSize(0).width, 200);
  EXPECT_DOUBLE_EQ(doc.PageSize(0).height, 300);
  EXPECT_DOUBLE_EQ(doc.PageSize(1).width, 300);
  EXPECT_DOUBLE_EQ(doc.PageSize(1).height, 200);
  // The same values as given to the maker, in page order. Swapped red and blue channels would fail
  // pages 0 and 2, while green page 1 would still pass.
  const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF};
  for (int i = 0; i < 3; ++i) {
    // 40 by 60 has the shape of page 0 alone. The wide page 1 and the square page 2 must fill the
    // requested size too, with no border in another colour.
    const PdfImage image = doc.Render(i, 40, 60);
    EXPECT_EQ(image.width, 40);
    EXPECT_EQ(image.height, 60);
    // Stops the test here on a wrong size, because the message below reads pixels[0].
    ASSERT_EQ(image.pixels.size(), 40u * 60u);
    EXPECT_TRUE(AllPixels(image, colours[i])) << "page " << i << " first pixel " << std::hex << image.pixels[0];
  }
  // Out of range and absurd requests are refused, not crashed on.
  EXPECT_TRUE(doc.Render(3, 10, 10).Empty());
  EXPECT_TRUE(doc.Render(-1, 10, 10).Empty());
  EXPECT_TRUE(doc.Render(0, 0, 10).Empty());
  // The product is 10,000,000,000 pixels, more than a 32-bit count can hold, so the request must
  // be refused by its size.
  EXPECT_TRUE(doc.Render(0, 100000, 100000).Empty());
  EXPECT_DOUBLE_EQ(doc.PageSize(7).width, 0);
}

TEST(MuPdfEngine, RefusedDocumentsSayWhy) {
  const std::string good = MakeSolidPdf({{0xFF0000}});
  struct Case {
    const char* what;
    std::string bytes;
    PdfOpenStatus status;
  } cases[] = {
      {"empty", "", PdfOpenStatus::Damaged},
      {"text", "Hello, this is not a PDF document.\n", PdfOpenStatus::Damaged},
      {"header only", "%PDF-1.4\n", PdfOpenStatus::Damaged},
      {"no pages", MakeSolidPdf({}), PdfOpenStatus::Damaged},
      {"password", MakeSolidPdf({{0xFF0000}}, true), PdfOpenStatus::Password},
      {"good", good, PdfOpenStatus::Ok},
  };
  // One engine serves all the cases. The good document comes last, so it also shows that five
  // refusals leave the engine usable.
  auto engine = MakeMuPdfEngine();
  for (auto& c : cases) {
    auto r = engine->OpenBytes(c.bytes);
    EXPECT_EQ(r.status, c.status) << c.what;
    // The document pointer is set exactly when the status is Ok, so callers must look at the
    // status before they use it.
    EXPECT_EQ(r.document != nullptr, c.status == PdfOpenStatus::Ok) << c.what;
  }
}

TEST(MuPdfEngine, ADamagedCrossReferenceIsRepairedOrRefused) {
  // Every cut of a valid document either opens (the engine repairs it) and renders or
  // gives a page it refuses, or is refused as damaged: never anything else.
  const std::string good = MakeSolidPdf({{0x00FF00}, {0xFF00FF}});
  auto engine = MakeMuPdfEngine();
  // Starts with the empty string and stays below the full length, so the whole document is not
  // among the cuts.
  for (size_t cut = 0; cut < good.size(); cut += 37) {
    auto r = engine->OpenBytes(good.substr(0, cut));
    if (r.status == PdfOpenStatus::Ok) {
      // The images are not checked, because a repaired document may hold a page that renders
      // empty.
      for (int i = 0; i < r.document->PageCount(); ++i) r.document->Render(i, 8, 8);
    } else {
      EXPECT_EQ(r.status, PdfOpenStatus::Damaged) << "cut at " << cut;
    }
  }
}

TEST(MuPdfEngine, LoaderReadsTheFileAndNamesItOnFailure) {
  fakes::MemoryFilePort files;
  files.files[u"C:\\docs\\colours.pdf"] = MakeSolidPdf({{0xFF0000}, {0x0000FF}});
  files.files[u"C:\\docs\\locked.pdf"] = MakeSolidPdf({{0xFF0000}}, true);
  files.files[u"C:\\docs\\notes.pdf"] = "just some notes";
  auto engine = MakeMuPdfEngine();
  auto ok = LoadPdfDocument(*engine, files, u"C:\\docs\\colours.pdf");
  ASSERT_EQ(ok.status, PdfOpenStatus::Ok);
  EXPECT_EQ(ok.document->PageCount(), 2);
  EXPECT_TRUE(ok.message.empty());
  // The loader puts the full path in its message and words it by status: a password here, damage
  // for the plain text below.
  EXPECT_EQ(LoadPdfDocument(*engine, files, u"C:\\docs\\locked.pdf").message,
            u"The file \"C:\\docs\\locked.pdf\" is protected by a password and cannot be shown.");
  EXPECT_EQ(LoadPdfDocument(*engine, files, u"C:\\docs\\notes.pdf").message,
            u"The file \"C:\\docs\\notes.pdf\" is not a PDF document or is damaged.");
}

}  // namespace
