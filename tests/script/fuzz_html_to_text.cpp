// The HTML window's page reader on arbitrary pages.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "script/html_window.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view page(reinterpret_cast<const char*>(data), size);
  vr::script::THtmlText t = vr::script::HtmlToText(page);
  for (const auto& l : t.Links)
    if (l.Start + l.Length > t.Text.size()) __builtin_trap();
  return 0;
}
