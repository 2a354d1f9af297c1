// Fuzz target: the task XML reader, the trigger model over what it read, and the
// same text written as a task's XML.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/strings.hpp"
#include "tasks/task_scheduler.hpp"

using namespace vr::tasks;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    TaskDefinition def = TaskDefinition::FromXmlBytes(std::string(reinterpret_cast<const char*>(data), size));
    TTaskScheduler scheduler{SchedulerPorts{}};
    TTaskItem item(&scheduler, u"fuzz", def, nullptr);
    try {
      item.Triggers().InitTriggers();
      for (int i = 0; i < item.Triggers().Count(); ++i) {
        TTrigger& t = item.Triggers()[i];
        (void)t.AsString();
        if (t.TriggerType() == TTriggerType::ttEvent) (void)t.EventTriggerValueQueries();
        if (t.TriggerType() == TTriggerType::ttMonthlyDate) t.SetRunOnLastDayOfMonth(!t.RunOnLastDayOfMonth());
        if (t.TriggerType() == TTriggerType::ttMonthlyDow)
          t.SetVistaMonthlyDOWWeeks(static_cast<TVistaMDOWWeeks>(t.VistaMonthlyDOWWeeks() ^ 0x10));
        t.SetDuration(t.Duration() + 1);
      }
      item.Triggers().UpdateTriggers();
    } catch (const vr::EConvertError&) {
      // a boundary that is no date
    }
    (void)item.VistaFlags();
    std::vector<std::u16string> times;
    item.GetTimeProperties(times);
    (void)item.TaskCompatibility();
    std::u16string xml = item.GetTaskDefinition()->Xml();
    TaskDefinition again = TaskDefinition::FromXml(xml);
    (void)XmlDifference(def.Root(), again.Root());
  } catch (const vr::Exception&) {
  }
  // The same bytes as the text written to a task's XML (read as UTF-8): taken
  // whole or not at all.
  const std::u16string text = vr::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  TTaskScheduler scheduler{SchedulerPorts{}};
  TTaskItem item(&scheduler, u"fuzz", TaskDefinition(), nullptr);
  item.Triggers().InitTriggers();
  const std::u16string before = item.Xml();
  try {
    item.SetXml(text);
  } catch (const vr::Exception&) {
    if (item.Xml() != before || item.Triggers().Count() != 0) __builtin_trap();
  }
  return 0;
}
