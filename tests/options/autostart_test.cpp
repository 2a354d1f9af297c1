#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "fakes/memory_registry.hpp"
#include "options/autostart.hpp"
#include "platform/strings.hpp"

using namespace vr;
using namespace vr::options;

TEST(AutostartCommandLine, QuotingFollowsTheWindowsRules) {
  struct Case {
    std::u16string arg, quoted;
  } cases[] = {
      {u"plain", u"plain"},
      {u"", u"\"\""},
      {u"two words", u"\"two words\""},
      {u"C:\\Program Files\\", u"\"C:\\Program Files\\\\\""},
      {u"a\"b", u"\"a\\\"b\""},
      {u"a\\\"b", u"\"a\\\\\\\"b\""},
      {u"C:\\no\\space", u"C:\\no\\space"},
      {u"tab\there", u"\"tab\there\""},
      {u"& | > ^ %x%", u"\"& | > ^ %x%\""},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteCommandLineArgument(c.arg), c.quoted) << Utf16ToUtf8(c.arg);
}

TEST(AutostartCommandLine, SchtasksArguments) {
  auto create = CreateLogonTaskArguments(kAutostartTaskName, u"C:\\Program Files\\V\\AutoStartHarbex.exe");
  EXPECT_EQ(Utf16ToUtf8(JoinCommandLine(create)),
            "/Create /tn AutoStartHarbexSQ /tr \"\\\"C:\\Program Files\\V\\AutoStartHarbex.exe\\\"\" /sc ONLOGON "
            "/RL HIGHEST /f");
  EXPECT_EQ(Utf16ToUtf8(JoinCommandLine(DeleteLogonTaskArguments(u"My Task"))), "/Delete /tn \"My Task\" /f");
  EXPECT_TRUE(CreateLogonTaskArguments(u"x\" /tr evil", u"C:\\a.exe").empty());
  EXPECT_TRUE(CreateLogonTaskArguments(u"x", u"C:\\a.exe\" & calc").empty());
  EXPECT_TRUE(DeleteLogonTaskArguments(u"").empty());
  EXPECT_TRUE(DeleteLogonTaskArguments(u"a\nb").empty());
}

TEST(AutostartCommandLine, TaskXmlEscapesThePath) {
  std::string xml = Utf16ToUtf8(LogonTaskXml(u"C:\\A&B <x>\\AutoStartHarbex.exe"));
  EXPECT_NE(xml.find("<Command>C:\\A&amp;B &lt;x&gt;\\AutoStartHarbex.exe</Command>"), std::string::npos);
  EXPECT_NE(xml.find("<LogonTrigger>"), std::string::npos);
  EXPECT_NE(xml.find("<RunLevel>HighestAvailable</RunLevel>"), std::string::npos);
}

namespace {

const std::u16string kFolder = u"C:\\Vantorel\\";
const std::u16string kProgram = kFolder + u"AutoStartHarbex.exe";
const std::u16string kTasks = u"c:\\Windows\\System32\\Tasks\\";
const std::u16string kSqFile = kTasks + u"AutoStartHarbexSQ";
const std::u16string kTdFile = u"c:\\Windows\\System32\\Tasks\\AutoStartHarbexTD";

struct FakePlatform : IAutostartPlatform, ILogonTaskTool {
  std::set<std::u16string> files;
  std::map<std::u16string, std::string> digests;
  std::vector<std::string> calls;
  std::optional<std::u16string> stackFolder = u"D:\\Stack\\";
  std::string served = "good";  // digest of what the download server hands out; empty: download fails

  bool FileExists(std::u16string_view p) override { return files.count(AsciiLowerCase(p)) > 0; }
  void DeleteFile(std::u16string_view p) override {
    files.erase(AsciiLowerCase(p));
    calls.push_back("delete " + Utf16ToUtf8(p));
  }
  std::optional<std::string> FileSha256(std::u16string_view p) override {
    auto it = digests.find(AsciiLowerCase(p));
    if (it == digests.end()) return std::nullopt;
    return it->second;
  }
  // Runs while a download or a schtasks run waits (the window's messages flow), with its call.
  std::function<void(const std::string&)> during;
  void Waits() {
    if (during) during(calls.back());
  }
  void FetchNewer(std::u16string_view host, std::u16string_view path, std::u16string_view folder) override {
    calls.push_back("fetch https://" + Utf16ToUtf8(host) + Utf16ToUtf8(path) + " -> " + Utf16ToUtf8(folder));
    Waits();
    if (served.empty()) return;
    Add(std::u16string(folder) + u"AutoStartHarbex.exe", served);
  }
  std::optional<std::u16string> ReadStackInstallFolder() override { return stackFolder; }
  // schtasks as the tool behaves: a created task has its file in the Tasks folder.
  bool taskToolWorks = true;
  bool CreateLogonTask(std::u16string_view name, std::u16string_view path) override {
    calls.push_back("create " + Utf16ToUtf8(name) + " " + Utf16ToUtf8(path));
    if (taskToolWorks) files.insert(AsciiLowerCase(kTasks + std::u16string(name)));
    Waits();
    return taskToolWorks;
  }
  bool DeleteLogonTask(std::u16string_view name) override {
    calls.push_back("deltask " + Utf16ToUtf8(name));
    if (taskToolWorks) files.erase(AsciiLowerCase(kTasks + std::u16string(name)));
    Waits();
    return taskToolWorks;
  }
  void Add(const std::u16string& p, std::string digest = "") {
    files.insert(AsciiLowerCase(p));
    digests[AsciiLowerCase(p)] = digest;
  }
};

struct FakeWindow : IAutostartWindow {
  Autostart* autostart = nullptr;
  ReplaceAnswer answer = ReplaceAnswer::Create;
  bool startChecked = false, quietEnabled = true, quietChecked = true, asked = false;
  std::vector<std::u16string> shown;
  ReplaceAnswer AskReplaceOldTask() override {
    asked = true;
    return answer;
  }
  void ShowInformation(std::u16string_view text, bool) override { shown.emplace_back(text); }
  void SetStartChecked(bool c) override {
    if (c == startChecked) return;
    startChecked = c;
    autostart->OnStartClick(c);
  }
  void SetQuietEnabled(bool e) override { quietEnabled = e; }
  void SetQuietChecked(bool c) override { quietChecked = c; }
  bool closed = false;
  bool WindowClosed() override { return closed; }
  void Click(bool c) {
    startChecked = c;
    autostart->OnStartClick(c);
  }
};

struct Fixture : ::testing::Test {
  fakes::MemoryRegistry registry;
  fakes::FakeProtection protection;
  shell::SettingsStore settings{registry, protection, u"Vantorel"};
  FakePlatform platform;
  FakeWindow window;
  Autostart autostart{settings, platform, platform, window, {kFolder, u"dl.example", "GOOD", kTasks}};
  void SetUp() override {
    window.autostart = &autostart;
    settings.WriteCustomDefaults();
    settings.SetQuietMode(true);
  }
  std::u16string Custom(std::u16string_view name) { return settings.ReadString(u"Custom", name); }
};

}  // namespace

using AutostartClick = Fixture;

TEST_F(AutostartClick, TickingFetchesChecksAndRegisters) {
  window.Click(true);
  EXPECT_EQ(platform.calls, (std::vector<std::string>{
                                "fetch https://dl.example/download/startonoff/versionsq/AutoStartHarbex.exe -> C:\\Vantorel\\",
                                "create AutoStartHarbexSQ C:\\Vantorel\\AutoStartHarbex.exe"}));
  EXPECT_EQ(Custom(u"SchedulerStartOnOff"), u"True");
  EXPECT_EQ(Custom(u"StarOnOff"), u"AutoTestHarbex");
  EXPECT_TRUE(window.quietEnabled);
  ASSERT_EQ(window.shown.size(), 1u);
  EXPECT_EQ(window.shown[0], kAddedText);
  EXPECT_FALSE(window.asked);

  // Ticked again while registered: nothing more happens.
  platform.calls.clear();
  window.Click(true);
  EXPECT_TRUE(platform.calls.empty());
}

TEST_F(AutostartClick, UntickingDeletesTaskAndProgramAndQuietMode) {
  window.Click(true);
  platform.calls.clear();
  window.Click(false);
  EXPECT_EQ(platform.calls,
            (std::vector<std::string>{"deltask AutoStartHarbexSQ", "delete C:\\Vantorel\\AutoStartHarbex.exe"}));
  EXPECT_EQ(Custom(u"SchedulerStartOnOff"), u"False");
  EXPECT_EQ(Custom(u"StarOnOff"), u"");
  EXPECT_FALSE(window.quietEnabled);
  EXPECT_FALSE(window.quietChecked);
  EXPECT_FALSE(settings.IsQuietMode());
  EXPECT_EQ(window.shown.back(), kDeletedText);
}

TEST_F(AutostartClick, DigestMismatchOrFailedDownloadNeverRegisters) {
  for (std::string served : {"bad", ""}) {
    platform.calls.clear();
    platform.served = served;
    window.shown.clear();
    window.Click(true);
    for (const auto& c : platform.calls) EXPECT_EQ(c.find("create"), std::string::npos) << c;
    EXPECT_FALSE(platform.FileExists(kProgram));
    EXPECT_FALSE(window.startChecked);
    EXPECT_EQ(Custom(u"SchedulerStartOnOff"), u"False");
    EXPECT_EQ(Custom(u"StarOnOff"), u"");
    ASSERT_FALSE(window.shown.empty());
    EXPECT_EQ(window.shown.back(), kCheckFailedText);
  }
}

TEST_F(AutostartClick, EmptyExpectedDigestNeverPasses) {
  Autostart unchecked{settings, platform, platform, window, {kFolder, u"dl.example", "", kTasks}};
  window.autostart = &unchecked;
  platform.served = "";
  platform.Add(kProgram, "");
  window.Click(true);
  for (const auto& c : platform.calls) EXPECT_EQ(c.find("create"), std::string::npos) << c;
}

TEST_F(AutostartClick, OldTaskKeepResetsEverything) {
  platform.Add(kTdFile);
  window.answer = ReplaceAnswer::Keep;
  window.Click(true);
  EXPECT_TRUE(window.asked);
  EXPECT_FALSE(window.startChecked);
  EXPECT_EQ(Custom(u"SchedulerStartOnOff"), u"False");
  EXPECT_EQ(Custom(u"StarOnOff"), u"");
  EXPECT_TRUE(platform.calls.empty());
  EXPECT_FALSE(window.quietEnabled);
  EXPECT_FALSE(settings.IsQuietMode());
  EXPECT_EQ(window.shown.back(), kKeepText);
}

TEST_F(AutostartClick, OldTaskCreateReplacesIt) {
  platform.Add(kTdFile);
  platform.Add(u"D:\\Stack\\AutoStartHarbex.exe");
  window.answer = ReplaceAnswer::Create;
  window.Click(true);
  ASSERT_GE(platform.calls.size(), 3u);
  EXPECT_EQ(platform.calls[0], "deltask AutoStartHarbexTD");
  EXPECT_EQ(platform.calls[1], "delete D:\\Stack\\AutoStartHarbex.exe");
  EXPECT_EQ(platform.calls.back(), "create AutoStartHarbexSQ C:\\Vantorel\\AutoStartHarbex.exe");
  EXPECT_EQ(autostart.StackInstallFolder, u"D:\\Stack\\");
  EXPECT_EQ(Custom(u"StarOnOff"), u"AutoTestHarbex");
}

TEST_F(AutostartClick, MissingTaskFileResetsAtWindowCreation) {
  settings.WriteString(u"Custom", u"SchedulerStartOnOff", u"True");
  settings.WriteString(u"Custom", u"StarOnOff", u"AutoTestHarbex");
  platform.Add(kSqFile);
  autostart.ResetWhenTaskMissing();
  EXPECT_TRUE(autostart.ReadSchedulerStartOnOff());
  platform.files.clear();
  autostart.ResetWhenTaskMissing();
  EXPECT_FALSE(autostart.ReadSchedulerStartOnOff());
  EXPECT_EQ(Custom(u"StarOnOff"), u"");
  // "true" in another case is not on.
  settings.WriteString(u"Custom", u"SchedulerStartOnOff", u"true");
  EXPECT_FALSE(autostart.ReadSchedulerStartOnOff());
}

TEST_F(AutostartClick, SuccessOnlyOnceTheTaskIsThere) {
  struct Case {
    const char* what;
    std::string digest;  // the built-in digest
    bool toolWorks;
    std::u16string_view message;
    bool fetched, created;
  } cases[] = {
      {"a build without a digest fetches and registers nothing", "", true, kUnavailableText, false, false},
      {"schtasks fails: no task, not recorded", "GOOD", false, kRegisterFailedText, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    settings.WriteCustomDefaults();
    settings.WriteString(u"Custom", u"StarOnOff", u"");
    platform.calls.clear();
    platform.files.clear();
    platform.taskToolWorks = c.toolWorks;
    window.shown.clear();
    Autostart a{settings, platform, platform, window, {kFolder, u"dl.example", c.digest, kTasks}};
    window.autostart = &a;
    window.startChecked = false;
    window.Click(true);
    bool fetched = false, created = false;
    for (const auto& call : platform.calls) {
      fetched = fetched || call.rfind("fetch", 0) == 0;
      created = created || call.rfind("create", 0) == 0;
    }
    EXPECT_EQ(fetched, c.fetched);
    EXPECT_EQ(created, c.created);
    EXPECT_FALSE(window.startChecked);
    EXPECT_EQ(Custom(u"SchedulerStartOnOff"), u"False");
    EXPECT_EQ(Custom(u"StarOnOff"), u"");
    ASSERT_FALSE(window.shown.empty());
    EXPECT_EQ(window.shown.back(), c.message);
    for (const auto& s : window.shown) EXPECT_NE(s, kAddedText);
  }
}

TEST_F(AutostartClick, AFailedDeleteKeepsTheTaskRecorded) {
  window.Click(true);
  ASSERT_EQ(Custom(u"StarOnOff"), u"AutoTestHarbex");
  platform.taskToolWorks = false;
  window.Click(false);
  EXPECT_TRUE(platform.FileExists(kSqFile));
  EXPECT_EQ(Custom(u"StarOnOff"), u"AutoTestHarbex");
  EXPECT_EQ(Custom(u"SchedulerStartOnOff"), u"True");
  EXPECT_TRUE(window.startChecked);
  EXPECT_EQ(window.shown.back(), kDeleteFailedText);
}

TEST_F(AutostartClick, TheTasksFolderComesFromTheCaller) {
  // A task file in another system folder is the one that counts.
  const std::u16string other = u"D:\\Win\\System32\\Tasks\\";
  Autostart a{settings, platform, platform, window, {kFolder, u"dl.example", "GOOD", other}};
  settings.WriteString(u"Custom", u"SchedulerStartOnOff", u"True");
  settings.WriteString(u"Custom", u"StarOnOff", u"AutoTestHarbex");
  platform.Add(kSqFile);
  a.ResetWhenTaskMissing();
  EXPECT_FALSE(a.ReadSchedulerStartOnOff());
  settings.WriteString(u"Custom", u"SchedulerStartOnOff", u"True");
  platform.Add(other + u"AutoStartHarbexSQ");
  a.ResetWhenTaskMissing();
  EXPECT_TRUE(a.ReadSchedulerStartOnOff());
}

// The user closes the window while a download or a schtasks run waits: after that wait
// nothing more is done, shown or ticked; only a task that is there is recorded as such.
TEST_F(AutostartClick, AWindowClosedDuringAWaitStopsAfterIt) {
  struct Case {
    const char* what;
    bool oldTask;
    bool registered;    // the click unticks a registered task
    std::string waits;  // the call during which the window closes
    std::string lastCall;
    std::u16string mark;  // StarOnOff afterwards
  } cases[] = {
      {"removing the old edition's task", true, false, "deltask AutoStartHarbexTD", "deltask AutoStartHarbexTD", u""},
      {"the download", false, false, "fetch", "fetch", u""},
      {"registering", false, false, "create", "create", u"AutoTestHarbex"},
      {"deleting", false, true, "deltask AutoStartHarbexSQ", "deltask AutoStartHarbexSQ", u"AutoTestHarbex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform p;
    FakeWindow w;
    Autostart a{settings, p, p, w, {kFolder, u"dl.example", "good", kTasks}};
    w.autostart = &a;
    settings.WriteString(u"Custom", u"SchedulerStartOnOff", c.registered ? u"True" : u"False");
    settings.WriteString(u"Custom", u"StarOnOff", c.registered ? u"AutoTestHarbex" : u"");
    if (c.oldTask) p.Add(kTdFile);
    if (c.registered) {
      p.Add(kSqFile);
      p.Add(kProgram, "good");
    }
    p.during = [&](const std::string& call) {
      if (call.rfind(c.waits, 0) == 0) w.closed = true;
    };
    w.Click(!c.registered);
    ASSERT_FALSE(p.calls.empty());
    EXPECT_EQ(p.calls.back().rfind(c.lastCall, 0), 0u) << p.calls.back();
    EXPECT_TRUE(w.shown.empty()) << Utf16ToUtf8(w.shown.front());
    EXPECT_EQ(w.startChecked, !c.registered);  // as the user left it
    EXPECT_EQ(Custom(u"StarOnOff"), c.mark);
  }
}
