// Feeds arbitrary text to the JSON reader as the ACME client reads its answers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "acme/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    vr::json::TJSONParser p(text);
    p.GetValue();
  } catch (const vr::Exception&) {
  }
  return 0;
}
