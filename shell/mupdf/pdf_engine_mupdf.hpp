// The PDF engine of the PDF window: MuPDF behind the document port.
#pragma once

#include <memory>

#include "shell/pdf_document.hpp"

namespace vr::shell {

std::unique_ptr<IPdfEngine> MakeMuPdfEngine();

}  // namespace vr::shell
