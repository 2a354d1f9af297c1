// Small valid PDF documents written by the tests: pages of solid colours and sizes, with
// a correct cross-reference table; optionally marked as protected by a user password.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vr::fakes {

struct SolidPage {
  uint32_t rgb = 0xFFFFFF;  // 0xRRGGBB, filling the whole page
  int width = 200, height = 300;  // points
  std::string text;               // a line in black Helvetica (not embedded) near the top
};

// A PDF whose page i is filled with pages[i].rgb. withPassword adds a standard security
// handler whose user password is not empty (the pages are then not readable).
inline std::string MakeSolidPdf(const std::vector<SolidPage>& pages, bool withPassword = false) {
  std::vector<std::string> objects;  // object i+1
  const int n = static_cast<int>(pages.size());
  // 1: catalog, 2: page tree, then a page and its content stream for each page, then
  // the font of the texts.
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < n; ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
  for (int i = 0; i < n; ++i) {
    const auto& p = pages[i];
    const std::string box = std::to_string(p.width) + " " + std::to_string(p.height);
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + box + "] /Contents " +
                      std::to_string(4 + 2 * i) + " 0 R /Resources << /Font << /F1 " + std::to_string(3 + 2 * n) +
                      " 0 R >> >> >>");
    char colour[64];
    std::snprintf(colour, sizeof colour, "%.4f %.4f %.4f rg ", ((p.rgb >> 16) & 0xFF) / 255.0,
                  ((p.rgb >> 8) & 0xFF) / 255.0, (p.rgb & 0xFF) / 255.0);
    std::string content = std::string(colour) + "0 0 " + box + " re f\n";
    if (!p.text.empty())
      content += "0 g BT /F1 14 Tf 20 " + std::to_string(p.height - 30) + " Td (" + p.text + ") Tj ET\n";
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
  }
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  if (withPassword)
    objects.push_back("<< /Filter /Standard /V 1 /R 2 /P -44 /O <" + std::string(64, 'A') + "> /U <" +
                      std::string(64, '5') + "> >>");

  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t o : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R";
  if (withPassword)
    out += " /Encrypt " + std::to_string(objects.size()) + " 0 R /ID [<0123456789ABCDEF0123456789ABCDEF> "
           "<0123456789ABCDEF0123456789ABCDEF>]";
  out += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace vr::fakes
