#include "shell/mupdf/pdf_engine_mupdf.hpp"

extern "C" {
#include <mupdf/fitz.h>
}

#include <algorithm>
#include <limits>

namespace vr::shell {

namespace {

// MuPDF reports failures through setjmp/longjmp (fz_try/fz_catch): the functions below
// keep every C++ object with a destructor out of the fz_try blocks.

void Quiet(void*, const char*) {}

fz_context* NewContext() {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  if (!ctx) return nullptr;
  fz_set_warning_callback(ctx, Quiet, nullptr);
  fz_set_error_callback(ctx, Quiet, nullptr);
  fz_try(ctx) { fz_register_document_handlers(ctx); }
  fz_catch(ctx) {
    fz_drop_context(ctx);
    return nullptr;
  }
  return ctx;
}

enum class OpenOutcome { Ok, Damaged, Password };

// Opens the bytes as a PDF document, reading them in place (they must outlive it); *doc is
// set when Ok.
OpenOutcome OpenPdf(fz_context* ctx, const std::string& bytes, fz_document** doc, int* pages) {
  fz_buffer* volatile buf = nullptr;
  fz_stream* volatile stm = nullptr;
  fz_document* volatile d = nullptr;
  volatile OpenOutcome outcome = OpenOutcome::Damaged;
  *pages = 0;
  fz_try(ctx) {
    buf = fz_new_buffer_from_shared_data(ctx, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    stm = fz_open_buffer(ctx, buf);
    d = fz_open_document_with_stream(ctx, "application/pdf", stm);
    if (fz_needs_password(ctx, d)) {
      outcome = OpenOutcome::Password;
    } else {
      *pages = fz_count_pages(ctx, d);
      outcome = *pages > 0 ? OpenOutcome::Ok : OpenOutcome::Damaged;
    }
  }
  fz_always(ctx) {
    fz_drop_stream(ctx, stm);
    fz_drop_buffer(ctx, buf);
  }
  fz_catch(ctx) { outcome = OpenOutcome::Damaged; }
  if (outcome != OpenOutcome::Ok) {
    fz_drop_document(ctx, d);
    d = nullptr;
  }
  *doc = d;
  return outcome;
}

bool Bounds(fz_context* ctx, fz_document* doc, int index, fz_rect* bounds) {
  fz_page* volatile page = nullptr;
  volatile bool ok = false;
  fz_try(ctx) {
    page = fz_load_page(ctx, doc, index);
    *bounds = fz_bound_page(ctx, page);
    ok = true;
  }
  fz_always(ctx) { fz_drop_page(ctx, page); }
  fz_catch(ctx) { ok = false; }
  return ok;
}

// Draws the page scaled to width x height into samples (BGRA, width*4 bytes a row).
bool Draw(fz_context* ctx, fz_document* doc, int index, int width, int height, unsigned char* samples) {
  fz_page* volatile page = nullptr;
  fz_pixmap* volatile pix = nullptr;
  fz_device* volatile dev = nullptr;
  volatile bool ok = false;
  fz_try(ctx) {
    page = fz_load_page(ctx, doc, index);
    const fz_rect b = fz_bound_page(ctx, page);
    const float bw = b.x1 - b.x0, bh = b.y1 - b.y0;
    if (bw <= 0 || bh <= 0) fz_throw(ctx, FZ_ERROR_GENERIC, "empty page");
    const fz_matrix m = fz_concat(fz_translate(-b.x0, -b.y0), fz_scale(width / bw, height / bh));
    pix = fz_new_pixmap_with_bbox_and_data(ctx, fz_device_bgr(ctx), fz_make_irect(0, 0, width, height), nullptr, 1,
                                           samples);
    fz_clear_pixmap_with_value(ctx, pix, 0xff);
    dev = fz_new_draw_device(ctx, fz_identity, pix);
    fz_run_page(ctx, page, dev, m, nullptr);
    fz_close_device(ctx, dev);
    ok = true;
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_pixmap(ctx, pix);
    fz_drop_page(ctx, page);
  }
  fz_catch(ctx) { ok = false; }
  return ok;
}

class MuPdfDocument final : public IPdfDocument {
 public:
  MuPdfDocument(fz_context* ctx, fz_document* doc, int pages, std::unique_ptr<std::string> bytes)
      : bytes_(std::move(bytes)), ctx_(ctx), doc_(doc), pages_(pages) {}
  ~MuPdfDocument() override {
    fz_drop_document(ctx_, doc_);  // before the bytes it reads
    fz_drop_context(ctx_);
  }
  int PageCount() const override { return pages_; }
  PdfPageSize PageSize(int index) override {
    fz_rect b{};
    if (index < 0 || index >= pages_ || !Bounds(ctx_, doc_, index, &b)) return {};
    return {std::max(0.0f, b.x1 - b.x0), std::max(0.0f, b.y1 - b.y0)};
  }
  PdfImage Render(int index, int width, int height) override {
    PdfImage image;
    // A page bitmap beyond 16k pixels a side is refused rather than allocated.
    constexpr int kMaxSide = 16384;
    if (index < 0 || index >= pages_ || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
      return image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height);
    if (!Draw(ctx_, doc_, index, width, height, reinterpret_cast<unsigned char*>(image.pixels.data())))
      return PdfImage{};
    return image;
  }

 private:
  std::unique_ptr<std::string> bytes_;  // the file, read by the engine in place
  fz_context* ctx_;
  fz_document* doc_;
  int pages_;
};

class MuPdfEngine final : public IPdfEngine {
 public:
  PdfOpenResult OpenBytes(std::string bytes) override {
    PdfOpenResult r;
    // One context a document: a document is used from one thread at a time.
    fz_context* ctx = NewContext();
    if (!ctx) {
      r.status = PdfOpenStatus::Damaged;
      return r;
    }
    fz_document* doc = nullptr;
    int pages = 0;
    // On the heap, so that the bytes stay where they are when the document takes them.
    auto data = std::make_unique<std::string>(std::move(bytes));
    switch (OpenPdf(ctx, *data, &doc, &pages)) {
      case OpenOutcome::Ok:
        r.status = PdfOpenStatus::Ok;
        r.document = std::make_unique<MuPdfDocument>(ctx, doc, pages, std::move(data));
        return r;
      case OpenOutcome::Password:
        r.status = PdfOpenStatus::Password;
        break;
      case OpenOutcome::Damaged:
        r.status = PdfOpenStatus::Damaged;
        break;
    }
    fz_drop_context(ctx);
    return r;
  }
};

}  // namespace

std::unique_ptr<IPdfEngine> MakeMuPdfEngine() { return std::make_unique<MuPdfEngine>(); }

}  // namespace vr::shell
