// The .reg reader on arbitrary bytes: it must never crash, and whatever it accepts, written by
// the backup's writer, must read back the same: the same keys, value names, types and data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "options/reg_file.hpp"

using namespace vr::options;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RegFile file = ParseRegFileBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!file.ok()) return 0;
  RegFileWriter w;
  std::vector<RegFileKey> written;  // what the writer was given, deletions left out
  for (const auto& key : file.keys) {
    if (key.remove) continue;
    w.BeginKey(key.root, u"\\" + key.path);
    written.push_back({key.root, key.path, false, {}});
    for (const auto& v : key.values)
      if (!v.remove) {
        w.AddValue(v.name, v.value);
        written.back().values.push_back(v);
      }
  }
  RegFile again = ParseRegFileBytes(w.Bytes());
  if (!again.ok() || again.keys.size() != written.size()) abort();
  for (size_t k = 0; k < written.size(); ++k) {
    const RegFileKey &a = again.keys[k], &b = written[k];
    if (a.root != b.root || a.path != b.path || a.remove || a.values.size() != b.values.size()) abort();
    for (size_t i = 0; i < a.values.size(); ++i) {
      const RegFileValue &x = a.values[i], &y = b.values[i];
      if (x.name != y.name || x.remove || x.value.type != y.value.type || x.value.data != y.value.data) abort();
    }
  }
  return 0;
}
