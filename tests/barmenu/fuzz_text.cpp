// Colour texts and menu captions as the configuration script gives them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "barmenu/colors.hpp"
#include "barmenu/menus.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  if (auto c = vr::StringToColor(text)) {
    std::string back = vr::ColorToString(*c);
    if (vr::StringToColor(back) != c) __builtin_trap();
    (void)vr::ColorToRegText(*c);
  }
  // Lines of the input are the captions of one menu level.
  std::vector<std::u16string> captions;
  std::u16string all = vr::Utf8ToUtf16(text);
  size_t start = 0;
  for (size_t i = 0; i <= all.size(); ++i)
    if (i == all.size() || all[i] == u'\n') {
      captions.push_back(all.substr(start, i - start));
      start = i + 1;
    }
  auto out = vr::AssignHotkeys(captions);
  if (out.size() != captions.size()) __builtin_trap();
  for (size_t i = 0; i < out.size(); ++i)
    if (vr::StripHotkey(out[i]) != vr::StripHotkey(captions[i])) __builtin_trap();
  return 0;
}
