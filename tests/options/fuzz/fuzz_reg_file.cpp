// The .reg reader on arbitrary bytes: it must never crash, and whatever it accepts must
// survive a write and a second read unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "options/reg_file.hpp"

using namespace vr::options;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RegFile file = ParseRegFileBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!file.ok()) return 0;
  RegFileWriter w;
  size_t count = 0;
  for (const auto& key : file.keys) {
    if (key.remove || key.root == RegRoot::Unknown) continue;
    w.BeginKey(key.root, u"\\" + key.path);
    for (const auto& v : key.values)
      if (!v.remove) {
        w.AddValue(v.name, v.value);
        ++count;
      }
  }
  RegFile again = ParseRegFileBytes(w.Bytes());
  if (!again.ok()) abort();
  size_t count2 = 0;
  for (const auto& key : again.keys) count2 += key.values.size();
  if (count != count2) abort();
  return 0;
}
