/*
 * Works out where pages stand in the area and which one is current, and keeps rendered pages for
 * reuse. Continuous mode works from a stored layout of all pages and a scroll position; the other
 * modes lay out the shown spread whenever it is asked for. A change of pages, area or mode has to
 * rebuild the stored layout before moving to a page, because the move looks the page up there. The
 * cache stands apart from the view and knows pages only by index and pixel size.
 */
#include "shell/pdf_view.hpp"

#include <algorithm>
#include <cmath>

namespace vr::shell {

void PdfView::SetPages(std::vector<PdfPageSize> pages) {
  pages_ = std::move(pages);
  // A page whose size cannot be read stands as a US Letter page (it shows as a blank).
  for (auto& p : pages_)
    if (!(p.width > 0 && p.height > 0)) p = {612, 792};
  spread_ = 0;
  scroll_ = 0;
  current_ = 0;
  Relayout();
}

void PdfView::SetViewport(int width, int height, int dpi) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  dpi_ = dpi > 0 ? dpi : 96;
  const int keep = CurrentPage();
  Relayout();
  // The old scroll position belongs to the old layout, so it is derived anew from the page; a
  // position part way down that page is lost.
  GoTo(keep);
}

void PdfView::SetMode(PdfDisplayMode mode) {
  // Read before the mode changes, since a spread number means another page in another mode: spread
  // 3 starts at page index 6 in double page mode but at 3 in single.
  const int keep = CurrentPage();
  mode_ = mode;
  Relayout();
  GoTo(keep);
}

int PdfView::Margin() const { return std::max(1, kMargin * dpi_ / 96); }

std::vector<PdfView::Spread> PdfView::Spreads() const {
  std::vector<Spread> out;
  const int n = PageCount();
  const int step = mode_ == PdfDisplayMode::DoublePage ? 2 : 1;
  // An odd last page stands alone: 5 pages in twos give spreads of 2, 2 and 1.
  for (int i = 0; i < n; i += step) out.push_back({i, std::min(step, n - i)});
  return out;
}

int PdfView::SpreadOf(int page) const { return mode_ == PdfDisplayMode::DoublePage ? page / 2 : page; }

double PdfView::FitScale(const Spread& s) const {
  double sumWidth = 0, maxHeight = 0;
  for (int i = s.first; i < s.first + s.count; ++i) {
    sumWidth += pages_[i].width;
    maxHeight = std::max(maxHeight, pages_[i].height);
  }
  const int m = Margin();
  double scale = dpi_ / 72.0;  // the printed size at the DPI
  // Takes the margins off before dividing: a page 612 points wide in an area of 600 pixels at 96
  // DPI gets 590 / 612, about 0.96, instead of 1.33. Height limits the scale only where the page
  // cannot be scrolled.
  if (sumWidth > 0) scale = std::min(scale, (width_ - (s.count + 1) * m) / sumWidth);
  if (maxHeight > 0 && mode_ != PdfDisplayMode::Continuous) scale = std::min(scale, (height_ - 2 * m) / maxHeight);
  // An area smaller than its margins would give a negative scale; with 0, LayoutSpread still makes
  // each page 1 x 1 pixel.
  return std::max(scale, 0.0);
}

std::vector<PdfPlacedPage> PdfView::LayoutSpread(const Spread& s, int top) const {
  const double scale = FitScale(s);
  const int m = Margin();
  std::vector<PdfPlacedPage> out;
  int total = (s.count - 1) * m, tallest = 0;
  for (int i = s.first; i < s.first + s.count; ++i) {
    const int w = std::max(1, static_cast<int>(std::lround(pages_[i].width * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(pages_[i].height * scale)));
    // The box carries only the size for now; its place needs the total width and the tallest page,
    // known after the loop.
    out.push_back({i, {0, 0, w, h}});
    total += w;
    tallest = std::max(tallest, h);
  }
  // Centred across the area; single and double pages also centred down it.
  int x = std::max(m, (width_ - total) / 2);
  if (mode_ != PdfDisplayMode::Continuous) top = std::max(m, (height_ - tallest) / 2);
  for (auto& p : out) {
    const int w = p.box.right, h = p.box.bottom;
    p.box = {x, top, x + w, top + h};
    x += w + m;
  }
  return out;
}

void PdfView::Relayout() {
  content_.clear();
  if (mode_ != PdfDisplayMode::Continuous) return;
  const int m = Margin();
  int y = m;
  for (const Spread& s : Spreads()) {
    // Each spread holds one page in this mode, so content_[i] is page i, which GoTo relies on.
    for (const auto& p : LayoutSpread(s, y)) {
      content_.push_back(p);
      y = std::max(y, p.box.bottom + m);
    }
  }
}

int PdfView::ContentHeight() const {
  if (mode_ != PdfDisplayMode::Continuous) return height_;
  return content_.empty() ? 0 : content_.back().box.bottom + Margin();
}

int PdfView::ScrollMax() const { return std::max(0, ContentHeight() - height_); }

int PdfView::CurrentPage() const {
  if (pages_.empty()) return 0;
  if (mode_ == PdfDisplayMode::Continuous) return current_;
  const auto spreads = Spreads();
  return spreads[std::clamp(spread_, 0, static_cast<int>(spreads.size()) - 1)].first;
}

std::u16string PdfView::PageNumberText() const {
  if (pages_.empty()) return {};
  const std::string s = std::to_string(CurrentPage() + 1) + " / " + std::to_string(PageCount());
  return std::u16string(s.begin(), s.end());
}

void PdfView::GoTo(int index) {
  if (pages_.empty()) return;
  index = std::clamp(index, 0, PageCount() - 1);
  if (mode_ == PdfDisplayMode::Continuous) {
    current_ = index;
    // Leaves the margin visible above the page. Near the end ScrollMax stops the scroll earlier,
    // yet the page asked for stays the current one.
    scroll_ = std::clamp(content_[index].box.top - Margin(), 0, ScrollMax());
    return;
  }
  spread_ = SpreadOf(index);
  current_ = CurrentPage();
}

void PdfView::LastPage() { GoTo(PageCount() - 1); }

void PdfView::NextPage() {
  const int step = mode_ == PdfDisplayMode::DoublePage ? 2 : 1;
  // Does nothing on the last spread: with 4 pages in twos, 2 + 2 is not below 4.
  if (CurrentPage() + step < PageCount()) GoTo(CurrentPage() + step);
}

void PdfView::PreviousPage() {
  const int step = mode_ == PdfDisplayMode::DoublePage ? 2 : 1;
  GoTo(std::max(0, CurrentPage() - step));
}

void PdfView::ScrollTo(int y) {
  if (mode_ != PdfDisplayMode::Continuous || content_.empty()) return;
  // The search below needs lower edges in ascending order, as Relayout stacks them.
  scroll_ = std::clamp(y, 0, ScrollMax());
  // The current page: the first whose lower edge is below the top of the area.
  const auto it = std::upper_bound(content_.begin(), content_.end(), scroll_,
                                   [](int top, const PdfPlacedPage& p) { return top < p.box.bottom; });
  current_ = it == content_.end() ? PageCount() - 1 : it->index;
}

std::vector<PdfPlacedPage> PdfView::VisiblePages() const {
  if (pages_.empty() || width_ <= 0 || height_ <= 0) return {};
  if (mode_ != PdfDisplayMode::Continuous) {
    const auto spreads = Spreads();
    // The top passed here is ignored, as these modes centre the spread themselves.
    return LayoutSpread(spreads[std::clamp(spread_, 0, static_cast<int>(spreads.size()) - 1)], 0);
  }
  std::vector<PdfPlacedPage> out;
  // The pages are in content order: start at the first one reaching into the area.
  auto it = std::upper_bound(content_.begin(), content_.end(), scroll_,
                             [](int top, const PdfPlacedPage& p) { return top < p.box.bottom; });
  for (; it != content_.end() && it->box.top < scroll_ + height_; ++it) {
    PdfPlacedPage p = *it;
    p.box.top -= scroll_;
    p.box.bottom -= scroll_;
    out.push_back(p);
  }
  return out;
}

int PdfView::PageAt(int x, int y) const {
  // Right and bottom edges lie outside the box; a point in a margin belongs to no page.
  for (const auto& p : VisiblePages())
    if (x >= p.box.left && x < p.box.right && y >= p.box.top && y < p.box.bottom) return p.index;
  return -1;
}

// The reference holds until a later Get drops the entry or Clear is called. The key does not name
// the document, so Clear must come between two documents.
const PdfImage& PdfPageCache::Get(IPdfDocument& doc, int index, int width, int height) {
  const Key key{index, width, height};
  if (auto found = index_.find(key); found != index_.end()) {
    // Moves the list node without copying the image, and the iterator in index_ stays valid.
    entries_.splice(entries_.begin(), entries_, found->second);
    return entries_.front().image;
  }
  PdfImage image = doc.Render(index, width, height);
  ++renders_;
  bytes_ += image.Bytes();
  entries_.push_front({key, std::move(image)});
  index_[key] = entries_.begin();
  // The newest entry stays even when it alone exceeds the budget, because it is about to be
  // returned.
  while (bytes_ > budget_ && entries_.size() > 1) {
    bytes_ -= entries_.back().image.Bytes();
    index_.erase(entries_.back().key);
    entries_.pop_back();
  }
  return entries_.front().image;
}

bool PdfPageCache::Has(int index, int width, int height) const { return index_.count({index, width, height}) > 0; }

void PdfPageCache::Clear() {
  entries_.clear();
  index_.clear();
  bytes_ = 0;
}

}  // namespace vr::shell
