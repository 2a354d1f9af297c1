// taskcheck FILE: reads a task XML file into the task model, prints one line per
// trigger ("N. description", locale en-US), writes every property it read back
// into the model and prints EQUAL when the model's XML equals the file's (same
// elements, attributes and text, formatting ignored), else the first difference
// (exit 1). A file that is not task XML prints the library's error (exit 2).
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tasks/task_scheduler.hpp"

using namespace vr;
using namespace vr::tasks;

static void WriteBack(TTaskItem& item) {
  item.SetComment(item.Comment());
  item.SetCreator(item.Creator());
  item.SetVistaFlags(item.VistaFlags());
  item.SetTaskLogonType(item.TaskLogonType());
  item.SetTaskInstancesPolicy(item.TaskInstancesPolicy());
  item.SetTaskCompatibility(item.TaskCompatibility());
  std::vector<std::u16string> times;
  item.GetTimeProperties(times);
  item.SetTimeProperties(times);
  TTriggers& triggers = item.Triggers();
  for (int i = 0; i < triggers.Count(); ++i) {
    TTrigger& t = triggers[i];
    t.SetEnabled(t.Enabled());
    t.SetDuration(t.Duration());
    t.SetInterval(t.Interval());
    t.SetKillAtDurationEnd(t.KillAtDurationEnd());
    t.SetTriggerDelayMinutes(t.TriggerDelayMinutes());
    if (!t.HasEndDate()) t.SetHasEndDate(false);
    if (t.TriggerType() == TTriggerType::ttEvent) {
      t.SetEventTriggerSubscription(t.EventTriggerSubscription());
      t.SetEventTriggerValueQueries(t.EventTriggerValueQueries());
    }
    t.SetSessionTriggerLocal(t.SessionTriggerLocal());
  }
  triggers.UpdateTriggers();
}

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc != 2) {
    std::fprintf(stderr, "usage: taskcheck FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::printf("cannot open %s\n", argv[1]);
    return 2;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  SetCurrentLocale(EnUsLocale());
  try {
    TaskDefinition original = TaskDefinition::FromXmlBytes(ss.str());
    TTaskScheduler scheduler{SchedulerPorts{}};  // the model alone: no Task Scheduler behind it
    TTaskItem item(&scheduler, u"taskcheck", original, nullptr);
    item.Triggers().InitTriggers();
    for (int i = 0; i < item.Triggers().Count(); ++i)
      std::printf("%d. %s\n", i + 1, Utf16ToUtf8(item.Triggers()[i].AsString()).c_str());
    WriteBack(item);
    TaskDefinition written = TaskDefinition::FromXml(item.GetTaskDefinition()->Xml());
    std::string diff = XmlDifference(original.Root(), written.Root());
    if (diff.empty()) {
      std::printf("EQUAL\n");
      return 0;
    }
    std::printf("DIFFERENT: %s\n", diff.c_str());
    return 1;
  } catch (const vr::Exception& e) {
    std::printf("[%s] %s\n", e.ClassName(), e.what());
    return 2;
  }
}
