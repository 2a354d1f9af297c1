// Feeds arbitrary text to the JSON reader the way the ACME client reads the
// authority's answers: into each answer record, and as a plain value.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "acme/acme_messages.hpp"
#include "acme/json.hpp"

namespace {

template <class T>
void Read(std::string_view text) {
  T value{};
  try {
    vr::json::FromJSON(text, value);
    (void)vr::json::ToJSON(value);
  } catch (const vr::Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Read<vr::acme::TACMEDirectory>(text);
  Read<vr::acme::TACMEAccountInfo>(text);
  Read<vr::acme::TACMEOrderInfo>(text);
  Read<vr::acme::TACMEAuthorization>(text);
  Read<vr::acme::TACMEProblem>(text);
  Read<vr::acme::TJOSERequest>(text);
  try {
    vr::json::TJSONParser p(text);
    p.GetValue();
  } catch (const vr::Exception&) {
  }
  return 0;
}
