/*
 * Turns a file name into an open document or into a status with its sentence. The bytes come
 * through the file port and go on to the engine; the sentence for a failure is written here from
 * the status, so an engine need only set the status.
 */
#include "shell/pdf_document.hpp"

namespace vr::shell {

std::u16string PdfOpenMessage(PdfOpenStatus status, std::u16string_view fileName) {
  const std::u16string quoted = u"\"" + std::u16string(fileName) + u"\"";
  switch (status) {
    case PdfOpenStatus::Ok:
      return {};
    case PdfOpenStatus::NoFile:
      return u"No document was named.";
    case PdfOpenStatus::Missing:
      return u"The file " + quoted + u" does not exist.";
    case PdfOpenStatus::Unreadable:
      return u"The file " + quoted + u" cannot be read.";
    case PdfOpenStatus::Damaged:
      return u"The file " + quoted + u" is not a PDF document or is damaged.";
    case PdfOpenStatus::Password:
      return u"The file " + quoted + u" is protected by a password and cannot be shown.";
  }
  return {};
}

PdfOpenResult LoadPdfDocument(IPdfEngine& engine, IFilePort& files, const std::u16string& fileName) {
  PdfOpenResult r;
  std::string bytes;
  if (fileName.empty()) {
    r.status = PdfOpenStatus::NoFile;
  } else {
    try {
      // False counts as a missing file. A standard exception, from the port or from the engine,
      // ends as Unreadable.
      if (!files.ReadAll(fileName, bytes)) r.status = PdfOpenStatus::Missing;
      else r = engine.OpenBytes(std::move(bytes));
    } catch (const std::exception&) {
      r.status = PdfOpenStatus::Unreadable;  // there, but a folder, locked or without rights
    }
  }
  if (r.status != PdfOpenStatus::Ok) {
    // A document leaves here only together with Ok.
    r.document.reset();
    r.message = PdfOpenMessage(r.status, fileName);
  }
  return r;
}

}  // namespace vr::shell
