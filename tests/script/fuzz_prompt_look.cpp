// The prompt dialog's look selection on arbitrary .ini files; the first line of the
// input (up to a line break) is the look name.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/exceptions.hpp"
#include "platform/strings.hpp"
#include "script/prompt_dialog.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const size_t nl = in.find('\n');
  vr::script::TPromptLook look;
  look.PromptLookName = vr::AnsiToUtf16(in.substr(0, nl == std::string_view::npos ? 0 : nl));
  vr::MemIniFile ini;
  ini.LoadFromBytes(nl == std::string_view::npos ? in : in.substr(nl + 1));
  try {
    vr::script::LoadPromptLook(ini, look);
  } catch (const vr::EConvertError&) {
  }
  (void)vr::script::PreparePromptText(look.PromptLookName);
  return 0;
}
