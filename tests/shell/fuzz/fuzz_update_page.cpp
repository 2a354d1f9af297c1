// Feeds arbitrary bytes, as a fetched update page, to the page parser and the version comparison.
#include <cstddef>
#include <cstdint>

#include "platform/strings.hpp"
#include "shell/verify_update.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text = vr::AnsiToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  auto tags = vr::shell::ParseUpdatePage(text);
  for (const auto& [tag, value] : tags) {
    (void)vr::shell::CompareVersions(u"3.2.8.0", value);
    (void)vr::shell::IsNewerVersion(value, tag, vr::shell::vfNumber);
  }
  std::u16string host, path;
  vr::shell::SplitURL(text, host, path);
  return 0;
}
