// The restore check on arbitrary bytes: it must never crash, and a file it accepts must, read
// again from the copy handed to the registry editor, be exactly what was checked (every key,
// value, type, data and deletion) and touch nothing but the program's own key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "options/registry_restore.hpp"

using namespace vr::options;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  RestorePlan plan = PlanRestore(bytes, u"Vantorel");
  if (!plan.ok) return 0;
  RegFile checked = ParseRegFileBytes(bytes);
  RegFile again = ParseRegFileBytes(plan.bytes);
  if (!again.ok() || again.keys.size() != checked.keys.size()) abort();
  for (size_t k = 0; k < again.keys.size(); ++k) {
    const RegFileKey &a = again.keys[k], &b = checked.keys[k];
    if (!IsUnderOwnKey(a.root, a.path, u"Vantorel")) abort();
    if (a.root != b.root || a.path != b.path || a.remove != b.remove || a.values.size() != b.values.size()) abort();
    for (size_t i = 0; i < a.values.size(); ++i) {
      const RegFileValue &x = a.values[i], &y = b.values[i];
      if (x.name != y.name || x.remove != y.remove || x.value.type != y.value.type || x.value.data != y.value.data)
        abort();
    }
  }
  return 0;
}
