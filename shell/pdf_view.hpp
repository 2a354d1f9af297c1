// What the PDF window shows, without a window: where each page stands in the page
// area for a display mode, which page is current, the page buttons, scrolling, the
// page number text, and the rendered pages kept for scrolling back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "shell/pdf_document.hpp"

namespace vr::shell {

// The radio group's items, in their order.
enum class PdfDisplayMode { SinglePage = 0, DoublePage = 1, Continuous = 2 };

struct PdfRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const PdfRect&) const = default;
};

// A page and its place, in pixels of the page area (the scroll position applied).
struct PdfPlacedPage {
  int index = 0;
  PdfRect box;
};

class PdfView {
 public:
  // Pixels around the pages and between them (at 96 DPI; scaled with the DPI).
  static constexpr int kMargin = 5;

  void SetPages(std::vector<PdfPageSize> pages);
  // The page area in pixels and the DPI it is shown at: a page is never drawn larger
  // than its printed size at that DPI, and shrinks to fit the area.
  void SetViewport(int width, int height, int dpi);
  void SetMode(PdfDisplayMode mode);
  PdfDisplayMode Mode() const { return mode_; }

  int PageCount() const { return static_cast<int>(pages_.size()); }
  // The current page, 0-based: the first page shown (single and double page), the page
  // at the top of the area (continuous). 0 without pages.
  int CurrentPage() const;
  // "%d / %d": the current page (1-based) and the page count; empty without pages.
  std::u16string PageNumberText() const;

  // The page buttons; in double page mode they move by two pages.
  void FirstPage() { GoTo(0); }
  void LastPage();
  void NextPage();
  void PreviousPage();
  void GoTo(int index);

  // Continuous mode: the scroll position (pixels from the top of the first page's
  // margin), clamped to 0..ScrollMax(); 0 in the other modes.
  void ScrollTo(int y);
  void ScrollBy(int dy) { ScrollTo(scroll_ + dy); }
  int ScrollPos() const { return scroll_; }
  int ScrollMax() const;
  int ContentHeight() const;

  // The pages that show in the area, with their places.
  std::vector<PdfPlacedPage> VisiblePages() const;
  // The page at a point of the area, or -1.
  int PageAt(int x, int y) const;

 private:
  struct Spread {
    int first = 0, count = 0;  // pages first .. first+count-1, side by side
  };
  int SpreadOf(int page) const;
  std::vector<Spread> Spreads() const;
  // The places of every page in content coordinates (continuous) or of the current
  // spread's pages (the others).
  std::vector<PdfPlacedPage> Layout() const;
  std::vector<PdfPlacedPage> LayoutSpread(const Spread& s, int top) const;
  double FitScale(const Spread& s) const;
  int Margin() const;

  std::vector<PdfPageSize> pages_;
  PdfDisplayMode mode_ = PdfDisplayMode::Continuous;
  int width_ = 0, height_ = 0, dpi_ = 96;
  int spread_ = 0;  // single and double page: the spread shown
  int scroll_ = 0;  // continuous
  int current_ = 0;  // continuous: the page the buttons or the scroll position made current
  std::vector<PdfPlacedPage> content_;  // continuous: the layout, kept until the inputs change
  void Relayout();
};

// Rendered pages kept for scrolling back, the least recently used dropped first once
// they hold more than budgetBytes of pixels.
class PdfPageCache {
 public:
  explicit PdfPageCache(size_t budgetBytes) : budget_(budgetBytes) {}
  // The page rendered at width x height: from the cache, or rendered by doc now (an
  // image the engine refused is kept too, as empty, so it is not asked again).
  const PdfImage& Get(IPdfDocument& doc, int index, int width, int height);
  bool Has(int index, int width, int height) const;
  void Clear();
  size_t Bytes() const { return bytes_; }
  size_t Count() const { return entries_.size(); }
  int Renders() const { return renders_; }  // pages rendered since the start

 private:
  using Key = std::tuple<int, int, int>;
  struct Entry {
    Key key;
    PdfImage image;
  };
  size_t budget_, bytes_ = 0;
  int renders_ = 0;
  std::list<Entry> entries_;  // the most recent first
  std::map<Key, std::list<Entry>::iterator> index_;
};

}  // namespace vr::shell
