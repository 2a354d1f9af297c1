// Task XML: reading and writing through the model keeps what it does not change.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tasks/task_scheduler.hpp"

using namespace vr;
using namespace vr::tasks;

namespace {
// Binary mode keeps byte order marks and line ends as stored. A file that cannot be opened gives
// an empty string, so a wrong name shows up only as a parse error in the test.
std::string ReadFixture(const char* name) {
  std::ifstream in(std::string(VR_FIXTURES) + "/tasks/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
}  // namespace

TEST(TaskXml, FullFixtureReadsAndWritesBackEqual) {
  TaskDefinition original = TaskDefinition::FromXmlBytes(ReadFixture("full_task.xml"));
  TTaskScheduler scheduler{SchedulerPorts{}};
  TTaskItem item(&scheduler, u"Backup", original, nullptr);
  // The order matters in these tests: InitTriggers before the list is counted or indexed,
  // UpdateTriggers after the setters and before the definition is read.
  item.Triggers().InitTriggers();
  ASSERT_EQ(item.Triggers().Count(), 4);

  // Read every property the dialogs read, write it back, update the triggers.
  EXPECT_EQ(item.Comment(), u"Nightly backup & report");
  // Each setter gets exactly what its getter returned, so a difference found at the end comes from
  // a conversion that loses something on the way.
  item.SetComment(item.Comment());
  item.SetVistaFlags(item.VistaFlags());
  item.SetTaskLogonType(item.TaskLogonType());
  item.SetTaskInstancesPolicy(item.TaskInstancesPolicy());
  std::vector<std::u16string> times;
  item.GetTimeProperties(times);
  // The values are known by position alone: entry 2 is the restart count, kept as text until it is
  // written.
  EXPECT_EQ(times, (std::vector<std::u16string>{u"PT2H", u"PT5M", u"3", u"", u"PT1H", u"PT10M"}));
  // A restart count that is not a number: the conversion's error, nothing written.
  std::vector<std::u16string> bad = times;
  bad[2] = u"3x";
  // ADD_FAILURE records the failure and goes on, where FAIL would leave the test before the round
  // trip is compared.
  try {
    item.SetTimeProperties(bad);
    ADD_FAILURE() << "no conversion error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'3x' is not a valid integer value");
  }
  // The full list must still be accepted after the refused one.
  item.SetTimeProperties(times);
  for (int i = 0; i < item.Triggers().Count(); ++i) {
    TTrigger& t = item.Triggers()[i];
    t.SetDuration(t.Duration());
    t.SetInterval(t.Interval());
    t.SetTriggerDelayMinutes(t.TriggerDelayMinutes());
    t.SetEnabled(t.Enabled());
  }
  item.Triggers().UpdateTriggers();

  // Parsing the written text again brings the serializer into the comparison, not just the tree in
  // memory.
  TaskDefinition written = TaskDefinition::FromXml(item.GetTaskDefinition()->Xml());
  EXPECT_EQ(XmlDifference(original.Root(), written.Root()), "");
  // Boundaries keep seconds and zone; the unknown element stays.
  EXPECT_EQ(written.Text({"Triggers", "TimeTrigger", "StartBoundary"}), u"2024-03-05T08:30:15Z");
  EXPECT_EQ(written.Text({"Triggers", "TimeTrigger", "EndBoundary"}), u"2025-03-05T08:30:00+01:00");
  EXPECT_EQ(written.Text({"Settings", "HarbexRetention"}), u"weekly");
  // Text gives an element's content only, so the attribute of the unknown element is checked on
  // the node itself.
  EXPECT_STREQ(FindChild(FindChild(written.Root(), "Settings"), "HarbexRetention").attribute("keep").value(), "7");
}

TEST(TaskXml, WritingATimeRewritesOnlyThatBoundary) {
  TaskDefinition def = TaskDefinition::FromXmlBytes(ReadFixture("full_task.xml"));
  TTaskScheduler scheduler{SchedulerPorts{}};
  TTaskItem item(&scheduler, u"Backup", def, nullptr);
  item.Triggers().InitTriggers();
  TTrigger& t = item.Triggers()[0];
  // The date of the boundary is kept and its time replaced to the minute: 08:30:15Z becomes
  // 09:05:00, without the 30 seconds given here and without the zone.
  t.SetStartTime(EncodeTime(9, 5, 30, 0));
  item.Triggers().UpdateTriggers();
  auto* d = item.GetTaskDefinition();
  EXPECT_EQ(d->Text({"Triggers", "TimeTrigger", "StartBoundary"}), u"2024-03-05T09:05:00");
  // The end boundary of the same trigger was not set, so it keeps its own offset.
  EXPECT_EQ(d->Text({"Triggers", "TimeTrigger", "EndBoundary"}), u"2025-03-05T08:30:00+01:00");
  // The second trigger was not touched.
  EXPECT_EQ(NodeText(FindChild(d->Triggers()[1], "StartBoundary")), u"2024-03-04T22:00:00");
}

TEST(TaskXml, UnknownTriggerKindKeepsAllButAStartWrittenIntoIt) {
  TaskDefinition original = TaskDefinition::FromXmlBytes(ReadFixture("custom_trigger.xml"));
  TTaskScheduler scheduler{SchedulerPorts{}};
  TTaskItem item(&scheduler, u"Custom", original, nullptr);
  item.Triggers().InitTriggers();
  ASSERT_EQ(item.Triggers().Count(), 2);
  TTrigger& custom = item.Triggers()[0];
  // An unknown kind reports ttOnce, so code that branches on TriggerType alone takes it for a
  // one-time trigger.
  EXPECT_EQ(custom.TriggerType(), TTriggerType::ttOnce);
  EXPECT_EQ(custom.AsString(), u"Trigger 12");
  // A start date written reaches the start boundary every trigger has; the
  // rest of a kind the library does not know stays as read.
  custom.SetBeginDate(EncodeDate(2030, 1, 1));
  item.Triggers().UpdateTriggers();
  pugi::xml_node n = item.GetTaskDefinition()->Triggers()[0];
  EXPECT_EQ(NodeText(FindChild(n, "StartBoundary")), u"2030-01-01T00:00:00");
  // These children belong to the unknown kind. They must survive UpdateTriggers although the start
  // boundary beside them was rewritten.
  EXPECT_EQ(NodeText(FindChild(n, "StateName")), u"7508BCA3380C960C");
  EXPECT_EQ(NodeText(FindChild(n, "Data")), u"01");
  // The CDATA payload of the COM handler and the SYSTEM principal stay.
  TaskDefinition again = TaskDefinition::FromXml(item.GetTaskDefinition()->Xml());
  // Compared as text after a second parse: the markup inside the payload must come back as
  // characters, not as a child element.
  EXPECT_EQ(again.Text({"Actions", "ComHandler", "Data"}), u"<payload kind=\"x\"/>");
  EXPECT_EQ(again.Text({"Principals", "Principal", "UserId"}), u"S-1-5-18");
}

TEST(TaskXml, NotTaskXmlIsTheLibrarysError) {
  // Text that is no task and text that breaks off end in the same error code, so callers need to
  // handle only one.
  for (const char* f : {"not_a_task.xml", "truncated.xml"}) {
    try {
      TaskDefinition::FromXmlBytes(ReadFixture(f));
      FAIL() << f;
    } catch (const EOleSysError& e) {
      EXPECT_EQ(e.ErrorCode(), hr::kMalformedXml);
      EXPECT_NE(std::string(e.what()).find("The task XML is malformed."), std::string::npos) << e.what();
    }
  }
  // Empty text is an error too; an empty definition comes from the default constructor.
  EXPECT_THROW(TaskDefinition::FromXml(u""), EOleSysError);
  // Well-formed XML, so only its depth can be the reason for the refusal: 300 levels inside Task
  // are too many, while the 50 below pass. The limit lies somewhere between the two.
  std::u16string deep = u"<Task>";
  for (int i = 0; i < 300; ++i) deep += u"<a>";
  for (int i = 0; i < 300; ++i) deep += u"</a>";
  EXPECT_THROW(TaskDefinition::FromXml(deep + u"</Task>"), EOleSysError);
  std::u16string ok = u"<Task>";
  for (int i = 0; i < 50; ++i) ok += u"<a>";
  for (int i = 0; i < 50; ++i) ok += u"</a>";
  EXPECT_NO_THROW(TaskDefinition::FromXml(ok + u"<b/></Task>"));
}

TEST(TaskXml, Utf16FileBytesRoundTrip) {
  TaskDefinition def;
  // The characters take two, three and four bytes in UTF-8, and the last one is a surrogate pair
  // in UTF-16, so a conversion that works unit by unit would damage it.
  def.SetText({"RegistrationInfo", "Description"}, u"Caf\u00e9 \u2013 \U0001F600");
  std::string bytes = def.XmlFileBytes();
  // The file bytes begin with the mark of little-endian UTF-16.
  ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  TaskDefinition back = TaskDefinition::FromXmlBytes(bytes);
  EXPECT_EQ(back.Text({"RegistrationInfo", "Description"}), u"Caf\u00e9 \u2013 \U0001F600");
  EXPECT_EQ(XmlDifference(def.Root(), back.Root()), "");
}

TEST(TaskXml, NewElementsFollowTheSchemaOrder) {
  TaskDefinition def;
  // SetText creates the missing elements of the path. The calls run against the schema order on
  // purpose, Actions first and Delay before Enabled, so appending at the end would fail the checks
  // below.
  def.SetText({"Actions", "Exec", "Command"}, u"a.exe");
  def.SetText({"RegistrationInfo", "Author"}, u"me");
  def.SetText({"Settings", "Enabled"}, u"true");
  def.SetText({"Triggers", "BootTrigger", "Delay"}, u"PT1M");
  def.SetText({"Triggers", "BootTrigger", "Enabled"}, u"true");
  std::vector<std::string> names;
  for (auto c = def.Root().first_child(); c; c = c.next_sibling()) names.push_back(c.name());
  EXPECT_EQ(names, (std::vector<std::string>{"RegistrationInfo", "Triggers", "Settings", "Actions"}));
  pugi::xml_node boot = def.Triggers()[0];
  // This also shows that both BootTrigger calls wrote into one element: had the second added
  // another, the first would still begin with Delay.
  EXPECT_STREQ(boot.first_child().name(), "Enabled");
}

// An action handle this definition does not hold (another definition's, or one
// removed before) is refused before anything is read through it.
TEST(TaskXml, RemovingAnActionItDoesNotHoldIsRefused) {
  TaskDefinition def, other;
  def.AddAction("Exec");
  // Actions()[0] is the action added first, so removed and kept are different nodes. After the
  // next line removed is a stale handle.
  pugi::xml_node kept = def.AddAction("Exec"), removed = def.Actions()[0];
  def.RemoveAction(removed);
  const std::u16string after = def.Xml();
  // Three handles to refuse: one already removed, one living in another definition and an empty
  // one. The XML is compared after each, so a removal done before the throw would show.
  for (pugi::xml_node stranger : {removed, other.AddAction("Exec"), pugi::xml_node()}) {
    EXPECT_THROW(def.RemoveAction(stranger), EOleSysError);
    EXPECT_EQ(def.Xml(), after);
  }
  // Handles are equal only when they point to the same node, so this proves that the kept action
  // was neither replaced nor copied.
  EXPECT_EQ(def.Actions(), std::vector<pugi::xml_node>{kept});
}

// Indentation between elements does not count as a difference, as the last case shows, but a
// changed text or an added attribute does. The result is empty for equal trees and otherwise holds
// the path of the change.
TEST(TaskXml, DifferenceNamesTheFirstChange) {
  TaskDefinition a = TaskDefinition::FromXml(u"<Task><Settings><Enabled>true</Enabled></Settings></Task>");
  TaskDefinition b = TaskDefinition::FromXml(
      u"<Task>\n  <Settings>\n    <Enabled>false</Enabled>\n  </Settings>\n</Task>");
  EXPECT_NE(XmlDifference(a.Root(), b.Root()).find("/Task/Settings/Enabled"), std::string::npos);
  TaskDefinition c = TaskDefinition::FromXml(u"<Task x=\"1\"><Settings><Enabled>true</Enabled></Settings></Task>");
  EXPECT_NE(XmlDifference(a.Root(), c.Root()), "");
  TaskDefinition d = TaskDefinition::FromXml(u"<Task>\n<Settings>\n<Enabled>true</Enabled>\n</Settings>\n</Task>");
  EXPECT_EQ(XmlDifference(a.Root(), d.Root()), "");
}
