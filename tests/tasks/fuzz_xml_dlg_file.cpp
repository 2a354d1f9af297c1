// Fuzz target: a file loaded into the task XML dialog and imported from there
// (the text decoding, the parser's complaint with its line, the task model).
#include <cstddef>
#include <cstdint>
#include <string>

#include "tasks/task_errors.hpp"
#include "tasks/task_xml.hpp"
#include "tasks/xml_dlg.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::u16string text = vr::tasks::DecodeXmlFile(bytes);
  if (vr::tasks::XmlParseProblem(text).empty()) {
    try {
      vr::tasks::TaskDefinition d = vr::tasks::TaskDefinition::FromXml(text);
      (void)d.Xml();
    } catch (const vr::tasks::EOleSysError&) {
    }
  }
  (void)vr::tasks::EncodeXmlFile(text);
  return 0;
}
