/*
 * Checks the splash screen's logic without opening a window: how service labels are written, when
 * an update check is due, and what the closing screen shows. The date tests keep their state in an
 * in-memory registry under kCustom, built afresh inside them, so they do not depend on the order
 * they run in. UpdateLastCheck compares the stored LastCheck with the current time and writes the
 * current day back, so one call shapes the next. The closing tests fill a SplashCloseInput and
 * compare the texts that ComputeSplashClose derives from it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "fakes/memory_registry.hpp"
#include "shell/splash.hpp"

using namespace vr;
using namespace vr::shell;

namespace {

const std::u16string kCustom = u"Software\\Vantorel64\\Custom";

// LastCheck is held as the eight raw bytes of a double, a day count whose fraction is the time of
// day, so it goes in as Binary.
void SetLastCheck(fakes::MemoryRegistry& reg, double d) {
  RegValue v;
  v.type = RegType::Binary;
  v.bytes.resize(8);
  std::memcpy(v.bytes.data(), &d, 8);
  reg.Write(kCustom, u"LastCheck", v);
}

// The "harbex" part is dropped in whatever case and wherever it stands, and the first letter left
// is raised. ON or OFF is raised inside the name too, so a running "mongodb" gives "MONgodb".
TEST(SplashStatusText, NamesCaseAndOnOff) {
  struct Case {
    std::u16string name;
    bool running;
    std::u16string text;
  } cases[] = {
      {u"harbexapache", true, u"[Apache ON] "},
      {u"HarbexMySQL", false, u"[Mysql OFF] "},
      {u"mongodb", true, u"[MONgodb ON] "},
      {u"mongodb", false, u"[Mongodb OFF] "},  // "on" stays small in a stopped label
      {u"coffee", false, u"[COFFee OFF] "},
      {u"", false, u"[ OFF] "},
      {u"xHARBEXy", true, u"[Xy ON] "},
      {u"harbexharbex", false, u"[ OFF] "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ServiceStatusText(c.name, c.running), c.text) << Utf16ToUtf8(c.name) << " " << c.running;
}

TEST(SplashUpdateLastCheck, DueAfterDaysAndRecordsToday) {
  struct Case {
    bool hasLast;
    double last;
    int32_t days;
    double now;
    int due;
  } cases[] = {
      {false, 0, 0, 46000.7, 1},       // first start: day zero
      {false, 0, 7, 46000.7, 1},       // 46000 days since day zero
      {true, 46000.0, 0, 46000.9, 1},  // same day, default 0 days: due again
      {true, 46000.0, 7, 46006.9, 0},  // six days
      {true, 46000.0, 7, 46007.1, 1},  // seven days
      {true, 46010.0, 7, 46000.5, 1},  // a clock set back counts the distance
  };
  for (const auto& c : cases) {
    fakes::MemoryRegistry reg;
    if (c.hasLast) SetLastCheck(reg, c.last);
    int due = 0;
    EXPECT_TRUE(UpdateLastCheck(reg, kCustom, c.days, c.now, due));
    EXPECT_EQ(due, c.due) << c.last << " " << c.days << " " << c.now;
    // The whole day is stored whether or not the check was due: the six-day case still moves
    // LastCheck to 46006.
    EXPECT_EQ(ReadLastCheck(reg, kCustom), std::floor(c.now));
  }
}

TEST(SplashUpdateLastCheck, DailyStartsWithSevenDaysAreDueOnlyFirst) {
  fakes::MemoryRegistry reg;
  int first = 0;
  SplashFormCreate(reg, kCustom, 46000.3, first);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(reg.Read(kCustom, u"ReadSpinEditNbDays")->number, 0u);
  // A setting of 0 days would make each later start due, so 7 is stored before the loop.
  RegValue seven{RegType::DWord, u"", 7, {}};
  reg.Write(kCustom, u"ReadSpinEditNbDays", seven);
  // Each start moves LastCheck forward, so the distance stays at one day and does not reach 7,
  // even 19 days after the first start.
  for (int day = 1; day < 20; ++day) {
    int due = 0;
    SplashFormCreate(reg, kCustom, 46000.3 + day, due);
    EXPECT_EQ(due, 0) << day;
  }
}

TEST(SplashUpdateLastCheck, KeyThatCannotBeOpenedChangesNothing) {
  fakes::MemoryRegistry reg;
  reg.failOpen = true;
  int due = 0;
  // With 0 days a successful call would set due to 1, so a due of 0 at the end shows that the
  // failed open left it alone.
  EXPECT_FALSE(UpdateLastCheck(reg, kCustom, 0, 46000, due));
  SplashFormCreate(reg, kCustom, 46000, due);
  EXPECT_EQ(due, 0);
}

TEST(SplashUpdateLastCheck, DamagedLastCheckReadsAsDayZero) {
  fakes::MemoryRegistry reg;
  // Three bytes are too few for a double, while the NaN below has the right size but is no usable
  // day; both read as 0.
  RegValue v{RegType::Binary, u"", 0, {1, 2, 3}};
  reg.Write(kCustom, u"LastCheck", v);
  EXPECT_EQ(ReadLastCheck(reg, kCustom), 0.0);
  SetLastCheck(reg, std::nan(""));
  EXPECT_EQ(ReadLastCheck(reg, kCustom), 0.0);
}

SplashCloseInput Input() {
  SplashCloseInput in;
  // The order matters: label1, label3 when all run, label5 when some are stopped, then the
  // template that takes the running and watched counts for label2.
  in.texts = {u"Services status", u"All good", u"Warning texts", u"%1 of %2 running"};
  in.currentHintText = u"All services running";
  return in;
}

TEST(SplashClose, AllRunningShowsHintAndWaitMessage2) {
  auto in = Input();
  in.names = {u"harbexapache", u"harbexmysql"};
  in.running = {true, true};
  in.watchedCount = 2;
  in.watchedRunning = 2;
  auto v = ComputeSplashClose(in);
  ASSERT_EQ(v.labels.size(), 2u);
  EXPECT_EQ(v.labels[0].text, u"[Apache ON] ");
  EXPECT_EQ(v.labels[1].name, u"Dynamique1");
  EXPECT_TRUE(v.labels[1].running);
  EXPECT_EQ(v.label1, u"Services status");
  EXPECT_EQ(v.label2, u"All services running");
  EXPECT_EQ(v.label3, u"All good");
  EXPECT_EQ(v.label5, u"");
  EXPECT_FALSE(v.showUpdatePanel);
}

TEST(SplashClose, SomeStoppedShowsCountsAndWarning) {
  auto in = Input();
  in.names = {u"harbexapache", u"harbexmysql"};
  in.running = {true, false};
  in.watchedCount = 3;  // the script watches one more than the .ini lists
  in.watchedRunning = 1;
  in.texts.waitMessage4 = u"%1/%2 and %1";
  auto v = ComputeSplashClose(in);
  // The watched count decides here, not the two names: the third label has no name and reads as
  // stopped.
  ASSERT_EQ(v.labels.size(), 3u);
  EXPECT_EQ(v.labels[1].text, u"[Mysql OFF] ");
  EXPECT_FALSE(v.labels[1].running);
  EXPECT_EQ(v.labels[2].text, u"[ OFF] ");
  EXPECT_EQ(v.label2, u"1/3 and 1");
  EXPECT_EQ(v.label3, u"");
  EXPECT_EQ(v.label5, u"Warning texts");
}

TEST(SplashClose, NoServicesCountsAsAllRunning) {
  auto in = Input();
  auto v = ComputeSplashClose(in);
  EXPECT_TRUE(v.labels.empty());
  EXPECT_EQ(v.label2, u"All services running");
  EXPECT_EQ(v.label3, u"All good");
}

TEST(SplashClose, UpdatePanelOnlyWhenDueAndNewer) {
  struct Case {
    int due, state;
    bool shown;
  } cases[] = {{1, 1, true}, {0, 1, false}, {1, 2, false}, {1, 0, false}};
  // The panel needs both conditions: state 1 without a due check stays hidden, and so do states 0
  // and 2 when the check is due.
  for (const auto& c : cases) {
    auto in = Input();
    in.updateDue = c.due;
    in.updateState = c.state;
    in.webVersionText = u"3.3.0.0";
    in.localVersionText = u"3.2.8.0";
    auto v = ComputeSplashClose(in);
    EXPECT_EQ(v.showUpdatePanel, c.shown) << c.due << c.state;
    if (c.shown) {
      EXPECT_EQ(v.webVersion, u"3.3.0.0");
      EXPECT_EQ(v.yourVersion, u"3.2.8.0");
    }
  }
}

TEST(SplashClose, ReadsTextsFromScreenWaitMessage) {
  MemIniFile ini;
  ini.WriteString(u"ScreenWaitMessage", u"WaitMessage4", u"x %1");
  ini.WriteString(u"ScreenWaitMessage", u"ServicesStatus2", u"s2");
  auto t = ReadSplashCloseTexts(ini);
  EXPECT_EQ(t.waitMessage4, u"x %1");
  EXPECT_EQ(t.servicesStatus2, u"s2");
  EXPECT_EQ(t.waitMessage2, u"");
}

}  // namespace
