// Feeds arbitrary bytes to the ini reader and the look-section readers.
#include <cstddef>
#include <cstdint>

#include "platform/ini.hpp"
#include "fakes/recording_message_boxes.hpp"
#include "shell/ini_sections.hpp"

using SilentBoxes = vr::fakes::RecordingMessageBoxes;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vr::MemIniFile ini;
  ini.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  SilentBoxes boxes;
  try {
    (void)vr::shell::FindBigMenu(ini, u"NC");
    (void)vr::shell::FindTextMenu(ini, u"NC", boxes);
  } catch (const vr::Exception&) {
  }
  (void)vr::shell::FindTextMenuColor(ini, u"NC", boxes);
  (void)vr::shell::FindSeparatorColor(ini, true, u"NC", boxes);
  (void)vr::shell::ReadServiceNames(ini);
  vr::shell::ApplyConfigurationLoadWrites(ini, u"1.0", u"Windows", false);
  // A written file reads back to the same entries.
  vr::MemIniFile again;
  again.LoadFromBytes(ini.ToBytes());
  for (const auto& s : ini.ReadSections())
    if (again.ReadSectionValues(s) != ini.ReadSectionValues(s)) __builtin_trap();
  return 0;
}
