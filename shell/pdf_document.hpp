// The PDF window's engine behind a small port: a document opened from its bytes, its
// page sizes and pages rendered to pixels. The loader reads the file through the file
// port and turns every failure into one sentence naming the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini.hpp"

namespace vr::shell {

struct PdfPageSize {
  double width = 0, height = 0;  // points (1/72 inch)
};

// A rendered page: top-down rows of 0x00RRGGBB pixels (the memory order of a 32-bit
// Windows DIB).
struct PdfImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  bool Empty() const { return pixels.empty(); }
  size_t Bytes() const { return pixels.size() * sizeof(uint32_t); }
};

class IPdfDocument {
 public:
  virtual ~IPdfDocument() = default;
  virtual int PageCount() const = 0;
  // The page's size as shown (rotation applied); an unreadable page gives 0 x 0.
  virtual PdfPageSize PageSize(int index) = 0;
  // The page scaled to width x height pixels; an empty image when the engine refuses it.
  virtual PdfImage Render(int index, int width, int height) = 0;
};

enum class PdfOpenStatus { Ok, NoFile, Missing, Unreadable, Damaged, Password };

struct PdfOpenResult {
  PdfOpenStatus status = PdfOpenStatus::NoFile;
  std::unique_ptr<IPdfDocument> document;  // set when Ok
  std::u16string message;                  // the sentence the window shows when not Ok
};

class IPdfEngine {
 public:
  virtual ~IPdfEngine() = default;
  // Opens a document from its bytes: Ok, Damaged (not a PDF, or one the engine
  // refuses, or without pages) or Password.
  virtual PdfOpenResult OpenBytes(std::string bytes) = 0;
};

// The sentence the window shows for a failed open of fileName.
std::u16string PdfOpenMessage(PdfOpenStatus status, std::u16string_view fileName);

// Reads fileName through files and opens it with engine. Never throws for a missing,
// unreadable or refused file: the result says what went wrong.
PdfOpenResult LoadPdfDocument(IPdfEngine& engine, IFilePort& files, const std::u16string& fileName);

}  // namespace vr::shell
