// Runs a series of writes, erasures and the blank-line pass, drawn from the input, on an
// ini file read from the input, and checks after each step that the model answers as the
// saved bytes read afresh would (the section and key indexes follow every change).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ini.hpp"
#include "platform/strings.hpp"

namespace {

std::vector<std::vector<std::u16string>> View(const vr::MemIniFile& ini) {
  std::vector<std::vector<std::u16string>> v;
  for (const auto& s : ini.ReadSections()) {
    v.push_back({u"[" + s + u"]"});
    for (const auto& e : ini.ReadSectionValues(s)) v.back().push_back(e);
  }
  return v;
}

// A name: one the file already has (any case), or a short printable text of the input's.
std::u16string Pick(FuzzedDataProvider& in, const std::vector<std::u16string>& known) {
  if (!known.empty() && in.ConsumeBool()) {
    std::u16string s = known[in.ConsumeIntegralInRange<size_t>(0, known.size() - 1)];
    if (in.ConsumeBool())
      for (auto& c : s)
        if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
    return s;
  }
  std::u16string s;
  for (char c : in.ConsumeRandomLengthString(8))
    s.push_back(char16_t(c >= 32 && c < 127 ? c : 'x'));  // no line breaks: a value is one line
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  vr::MemIniFile ini;
  ini.LoadFromBytes(in.ConsumeRandomLengthString(4096));
  for (int step = 0; step < 16 && in.remaining_bytes() > 0; ++step) {
    const auto sections = ini.ReadSections();
    const std::u16string section = Pick(in, sections);
    const std::u16string key = Pick(in, ini.ReadSection(section));
    switch (in.ConsumeIntegralInRange(0, 3)) {
      case 0: ini.WriteString(section, key, Pick(in, {})); break;
      case 1: ini.EraseSection(section); break;
      case 2: ini.DeleteKey(section, key); break;
      default: ini.InsertBlankLinesBeforeSections(); break;
    }
    vr::MemIniFile again;
    again.LoadFromBytes(ini.ToBytes());
    if (View(again) != View(ini)) __builtin_trap();
    if (ini.ValueExists(section, key) != again.ValueExists(section, key)) __builtin_trap();
    if (ini.ReadString(section, key, u"\x1f") != again.ReadString(section, key, u"\x1f")) __builtin_trap();
  }
  return 0;
}
