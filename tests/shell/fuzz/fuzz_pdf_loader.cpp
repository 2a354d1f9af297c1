// The PDF window's document loader over any bytes: open, read the page sizes and render
// the first pages small. The engine must refuse what it cannot read, never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/mupdf/pdf_engine_mupdf.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto engine = vr::shell::MakeMuPdfEngine();
  auto r = engine->OpenBytes(std::string(reinterpret_cast<const char*>(data), size));
  if (r.status != vr::shell::PdfOpenStatus::Ok) return 0;
  const int pages = r.document->PageCount();
  for (int i = 0; i < pages && i < 3; ++i) {
    r.document->PageSize(i);
    r.document->Render(i, 16, 24);
  }
  return 0;
}
