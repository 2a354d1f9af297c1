// The restore check on arbitrary bytes: it must never crash, and a file it accepts must, read
// again, touch nothing but the program's own key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "options/registry_restore.hpp"

using namespace vr::options;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RestorePlan plan = PlanRestore(std::string_view(reinterpret_cast<const char*>(data), size), u"Vantorel");
  if (!plan.ok) return 0;
  RegFile again = ParseRegFileBytes(plan.bytes);
  if (!again.ok()) abort();
  for (const auto& key : again.keys)
    if (!IsUnderOwnKey(key.root, key.path, u"Vantorel")) abort();
  return 0;
}
