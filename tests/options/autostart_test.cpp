/*
 * Checks the schtasks command lines and task XML built for a logon task, then drives the start
 * tick box through a real Autostart with its surroundings faked. A click goes from FakeWindow into
 * Autostart::OnStartClick, which acts on FakePlatform; the tests then compare the platform's call
 * log, the faked files, the shown messages and the values stored under Custom. When Autostart
 * changes the tick itself, FakeWindow calls OnStartClick again, so the handler must cope with
 * being re-entered. A window has to point at the Autostart under test before it is clicked.
 */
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
  // The path after /tr carries two layers of quotes. The outer one is used up when schtasks splits
  // its command line; the escaped inner one stays in the task's command, so that C:\Program
  // Files\V\... is not cut at the space.
  EXPECT_EQ(Utf16ToUtf8(JoinCommandLine(create)),
            "/Create /tn AutoStartHarbexSQ /tr \"\\\"C:\\Program Files\\V\\AutoStartHarbex.exe\\\"\" /sc ONLOGON "
            "/RL HIGHEST /f");
  EXPECT_EQ(Utf16ToUtf8(JoinCommandLine(DeleteLogonTaskArguments(u"My Task"))), "/Delete /tn \"My Task\" /f");
  // A quote in the name or path, a line break or an empty name is refused with an empty argument
  // list instead of being escaped. A caller must therefore check for an empty list before running
  // the tool.
  EXPECT_TRUE(CreateLogonTaskArguments(u"x\" /tr evil", u"C:\\a.exe").empty());
  EXPECT_TRUE(CreateLogonTaskArguments(u"x", u"C:\\a.exe\" & calc").empty());
  EXPECT_TRUE(DeleteLogonTaskArguments(u"").empty());
  EXPECT_TRUE(DeleteLogonTaskArguments(u"a\nb").empty());
}

TEST(AutostartCommandLine, TaskXmlEscapesThePath) {
  std::string xml = Utf16ToUtf8(LogonTaskXml(u"C:\\A&B <x>\\AutoStartHarbex.exe"));
  // The ampersand and angle brackets of the path must arrive as entities, or the task file would
  // not be well-formed XML. Only fragments are looked for, so the layout of the file can change
  // without breaking this test.
  EXPECT_NE(xml.find("<Command>C:\\A&amp;B &lt;x&gt;\\AutoStartHarbex.exe</Command>"), std::string::npos);
  EXPECT_NE(xml.find("<LogonTrigger>"), std::string::npos);
  EXPECT_NE(xml.find("<RunLevel>HighestAvailable</RunLevel>"), std::string::npos);
}

namespace {

// Folders end in a backslash, because file names are appended to them directly.
const std::u16string kFolder = u"C:\\Vantorel\\";
const std::u16string kProgram = kFolder + u"AutoStartHarbex.exe";
const std::u16string kDownload = kProgram + u".download";
const std::u16string kTasks = u"c:\\Windows\\System32\\Tasks\\";
const std::u16string kSqFile = kTasks + u"AutoStartHarbexSQ";
const std::u16string kTdFile = u"c:\\Windows\\System32\\Tasks\\AutoStartHarbexTD";

// Plays both the platform and the schtasks tool, which is why it is passed to Autostart twice.
// Sharing one log shows the order of file and task calls relative to each other.
struct FakePlatform : IAutostartPlatform, ILogonTaskTool {
  // Keys here and in digests are lower-cased paths, since Windows ignores case in file names. The
  // log keeps the spelling it was given. This set alone decides whether a file exists: a digest
  // stays in its map after its file is deleted or renamed.
  std::set<std::u16string> files;
  std::map<std::u16string, std::string> digests;
  std::vector<std::string> calls;
  std::optional<std::u16string> stackFolder = u"D:\\Stack\\";
  std::string served = "good";  // digest of what the download server hands out; empty: download fails

  bool FileExists(std::u16string_view p) override { return files.count(AsciiLowerCase(p)) > 0; }
  // Logged even when there is no such file, so a delete in the log does not prove that something
  // was there.
  void DeleteFile(std::u16string_view p) override {
    files.erase(AsciiLowerCase(p));
    calls.push_back("delete " + Utf16ToUtf8(p));
  }
  std::optional<std::string> FileSha256(std::u16string_view p) override {
    calls.push_back("sha256 " + Utf16ToUtf8(p));
    auto it = digests.find(AsciiLowerCase(p));
    // The second condition matters after a delete: the old digest is still in the map and must not
    // be reported for a file that is gone.
    if (it == digests.end() || !files.count(AsciiLowerCase(p))) return std::nullopt;
    return it->second;
  }
  // Runs while a download or a schtasks run waits (the window's messages flow), with its call.
  std::function<void(const std::string&)> during;
  // Passes on the newest log entry, so a method has to log its call before it waits.
  void Waits() {
    if (during) during(calls.back());
  }
  void FetchNewer(std::u16string_view host, std::u16string_view path, std::u16string_view current,
                  std::u16string_view into) override {
    calls.push_back("fetch https://" + Utf16ToUtf8(host) + Utf16ToUtf8(path) + " (" + Utf16ToUtf8(current) + ") -> " +
                    Utf16ToUtf8(into));
    // The hook runs before the file appears, so a window closed during the download still finds a
    // finished download afterwards. With nothing served, a file already at the target is left
    // untouched, as a leftover from an earlier run would be.
    Waits();
    if (served.empty()) return;
    Add(std::u16string(into), served);
  }
  bool renameWorks = true;
  bool RenameFile(std::u16string_view from, std::u16string_view to) override {
    calls.push_back("rename " + Utf16ToUtf8(from) + " -> " + Utf16ToUtf8(to));
    // The attempt is already logged at this point, so a failed rename also shows up in the calls.
    if (!renameWorks || !files.count(AsciiLowerCase(from))) return false;
    files.erase(AsciiLowerCase(from));
    // The digest travels with the file and replaces that of a program already under the new name.
    Add(std::u16string(to), digests[AsciiLowerCase(from)]);
    return true;
  }
  // The digest of the file, nullopt when there is none.
  std::optional<std::string> Content(const std::u16string& p) {
    if (!files.count(AsciiLowerCase(p))) return std::nullopt;
    return digests[AsciiLowerCase(p)];
  }
  std::optional<std::u16string> ReadStackInstallFolder() override { return stackFolder; }
  // schtasks as the tool behaves: a created task has its file in the Tasks folder.
  bool taskToolWorks = true;
  bool CreateLogonTask(std::u16string_view name, std::u16string_view path) override {
    calls.push_back("create " + Utf16ToUtf8(name) + " " + Utf16ToUtf8(path));
    // The task file is in place before the wait starts. A window closed during this call therefore
    // leaves a registered task behind, which Autostart has to record.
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
  // The digest can be left out for files that only need to exist, such as task files. Adding a
  // path again replaces its digest.
  void Add(const std::u16string& p, std::string digest = "") {
    files.insert(AsciiLowerCase(p));
    digests[AsciiLowerCase(p)] = digest;
  }
};

struct FakeWindow : IAutostartWindow {
  // Must be set before Click or a changing SetStartChecked, as both call through it without a
  // check.
  Autostart* autostart = nullptr;
  ReplaceAnswer answer = ReplaceAnswer::Create;
  bool startChecked = false, quietEnabled = true, quietChecked = true, asked = false;
  std::vector<std::u16string> shown;
  std::function<void()> whileAsking;  // runs while the question is open (its messages flow)
  ReplaceAnswer AskReplaceOldTask() override {
    asked = true;
    if (whileAsking) whileAsking();
    return answer;
  }
  void ShowInformation(std::u16string_view text, bool) override { shown.emplace_back(text); }
  void SetStartChecked(bool c) override {
    // Only a real change reaches the handler. This ends the recursion when Autostart sets the box
    // from within OnStartClick: unticking after a failed registration calls OnStartClick(false)
    // once, and setting false again does nothing.
    if (c == startChecked) return;
    startChecked = c;
    autostart->OnStartClick(c);
  }
  void SetQuietEnabled(bool e) override { quietEnabled = e; }
  void SetQuietChecked(bool c) override { quietChecked = c; }
  bool closed = false;
  bool WindowClosed() override { return closed; }
  // Unlike SetStartChecked, this calls the handler even if the box already has that state, so a
  // test can tick a ticked box.
  void Click(bool c) {
    startChecked = c;
    autostart->OnStartClick(c);
  }
};

// Members are built in the order they are declared, and autostart takes the ones above it, so it
// has to stay last. The expected digest is GOOD while the server hands out good: the comparison
// must ignore case for a tick to succeed.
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
    // Quiet mode starts switched on, so that tests expecting it to be cleared can see a change.
    settings.SetQuietMode(true);
  }
  std::u16string Custom(std::u16string_view name) { return settings.ReadString(u"Custom", name); }
};

}  // namespace

using AutostartClick = Fixture;

TEST_F(AutostartClick, TickingFetchesChecksAndRegisters) {
  window.Click(true);
  // Downloaded under a name of its own, checked there, and only then given the program's name.
  EXPECT_EQ(platform.calls, (std::vector<std::string>{
                                "fetch https://dl.example/download/startonoff/versionsq/AutoStartHarbex.exe "
                                "(C:\\Vantorel\\AutoStartHarbex.exe) -> C:\\Vantorel\\AutoStartHarbex.exe.download",
                                "sha256 C:\\Vantorel\\AutoStartHarbex.exe.download",
                                "rename C:\\Vantorel\\AutoStartHarbex.exe.download -> C:\\Vantorel\\AutoStartHarbex.exe",
                                "create AutoStartHarbexSQ C:\\Vantorel\\AutoStartHarbex.exe"}));
  EXPECT_EQ(platform.Content(kProgram), "good");
  EXPECT_FALSE(platform.FileExists(kDownload));
  // Two values describe the state: SchedulerStartOnOff holds the tick as True or False, and
  // StarOnOff holds the mark of a registered task, empty when there is none.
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
  // A real tick sets up the task, program, settings and box together, so that they agree before
  // the untick.
  window.Click(true);
  platform.calls.clear();
  window.Click(false);
  // The task goes first and the program second. In the other order a failed task deletion would
  // leave a task whose program is gone.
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
  // The first round downloads a file with the wrong digest, the second downloads nothing and finds
  // no program in place to check instead. Both must end with the same message and an unticked box.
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

// The program in place is what the logon task runs: a download replaces it only once it passed
// its check; when nothing is fetched, the program in place is checked instead.
TEST_F(AutostartClick, ADownloadTakesTheProgramsNameOnlyAfterItsCheck) {
  using Digest = std::optional<std::string>;
  // Each row gives the files before the click and what must be left after it. In the leftover row
  // the stale download has the matching digest and the fetch brings nothing, so an Autostart that
  // did not tell it from a fresh file would register it.
  struct Case {
    const char* what;
    Digest inPlace;   // the program in the program's folder before the click
    Digest leftover;  // a download left by a run that did not end
    std::string served;
    bool renameWorks;
    bool registered;
    std::u16string_view message;
    Digest programAfter;
  } cases[] = {
      {"a good download replaces an older program", "old", {}, "good", true, true, kAddedText, "good"},
      {"a download that fails its check leaves the program in place", "good", {}, "bad", true, false,
       kCheckFailedText, "good"},
      {"nothing fetched: a good program in place is registered", "good", {}, "", true, true, kAddedText, "good"},
      {"nothing fetched: a bad program in place is deleted", "bad", {}, "", true, false, kCheckFailedText, {}},
      {"a leftover download is not taken for a fetched one", {}, "good", "", true, false, kCheckFailedText, {}},
      {"a download that cannot take the program's name", "old", {}, "good", false, false, kPlaceFailedText, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform p;
    FakeWindow w;
    Autostart a{settings, p, p, w, {kFolder, u"dl.example", "GOOD", kTasks}};
    w.autostart = &a;
    // The platform and window are new for each row, but the settings belong to the fixture and
    // would carry a registration over from the row before.
    settings.WriteString(u"Custom", u"SchedulerStartOnOff", u"False");
    settings.WriteString(u"Custom", u"StarOnOff", u"");
    if (c.inPlace) p.Add(kProgram, *c.inPlace);
    if (c.leftover) p.Add(kDownload, *c.leftover);
    p.served = c.served;
    p.renameWorks = c.renameWorks;
    w.Click(true);
    EXPECT_EQ(p.FileExists(kSqFile), c.registered);
    EXPECT_EQ(w.startChecked, c.registered);
    EXPECT_EQ(Custom(u"StarOnOff"), c.registered ? u"AutoTestHarbex" : u"");
    ASSERT_FALSE(w.shown.empty());
    EXPECT_EQ(w.shown.back(), c.message);
    EXPECT_EQ(p.Content(kProgram), c.programAfter);
    // The temporary name must be free again in each row, even when the rename failed.
    EXPECT_FALSE(p.FileExists(kDownload));
  }
}

TEST_F(AutostartClick, EmptyExpectedDigestNeverPasses) {
  Autostart unchecked{settings, platform, platform, window, {kFolder, u"dl.example", "", kTasks}};
  // Without this the click would run the fixture's Autostart, which has an expected digest.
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
  // Keeping the old task means that nothing is touched: no task or file is deleted and nothing is
  // fetched. Only the settings and the boxes are reset.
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
  // Guards the indexing below. The old task and its program in the stack folder must go before the
  // new ones are set up; the fetch, check and rename in between are covered by the plain tick
  // test.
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
  // Stands for a task removed outside the program: the settings still say on, but the task's file
  // is gone, so both values must be reset.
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
    // Undoes what the row before may have left in the shared settings.
    settings.WriteCustomDefaults();
    settings.WriteString(u"Custom", u"StarOnOff", u"");
    platform.calls.clear();
    platform.files.clear();
    platform.taskToolWorks = c.toolWorks;
    window.shown.clear();
    // The digest is given at construction, so each row needs an Autostart of its own.
    Autostart a{settings, platform, platform, window, {kFolder, u"dl.example", c.digest, kTasks}};
    window.autostart = &a;
    // Set directly and not through SetStartChecked, which would call the handler and fill the log
    // before the click under test.
    window.startChecked = false;
    window.Click(true);
    bool fetched = false, created = false;
    for (const auto& call : platform.calls) {
      // A search that may only match at position 0 is a test for a prefix. The create call is
      // logged before the tool's result is known, so the row with the failing tool expects created
      // to be true.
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
    // The success text must not appear at any point, not even before the failure message.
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
  // The box was unticked by the click, so Autostart has to tick it again, which re-enters
  // OnStartClick(true). That inner call must not replace the failure message or change the stored
  // values.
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
  // The task file in kTasks does not count for this Autostart, which was given another folder, so
  // the setting is reset. Once the file is in that folder, the setting stays.
  EXPECT_FALSE(a.ReadSchedulerStartOnOff());
  settings.WriteString(u"Custom", u"SchedulerStartOnOff", u"True");
  platform.Add(other + u"AutoStartHarbexSQ");
  a.ResetWhenTaskMissing();
  EXPECT_TRUE(a.ReadSchedulerStartOnOff());
}

// The user closes the window while a download or a schtasks run waits: after that wait
// nothing more is shown or ticked and nothing unchecked is kept; what is stored says what is
// there (a task that is there is recorded as such, a deleted one takes its program with it).
TEST_F(AutostartClick, AWindowClosedDuringAWaitStopsAfterIt) {
  using Digest = std::optional<std::string>;
  // In the download row, the window closes during the fetch, the file still arrives, and the last
  // call deletes it unchecked, leaving the old program. In the registering row the task already
  // exists when the window closes, so its mark must be stored.
  struct Case {
    const char* what;
    bool oldTask;
    bool registered;    // the click unticks a registered task
    bool toolWorks;     // schtasks does what it is asked
    std::string waits;  // the call during which the window closes ("ask": the question)
    std::string lastCall;  // empty: no call at all
    Digest inPlace;        // the program in the program's folder before the click
    std::u16string mark;   // StarOnOff afterwards
    std::u16string state;  // SchedulerStartOnOff afterwards
    Digest programAfter;
  } cases[] = {
      {"the question about the old edition's task (answered Create)", true, false, true, "ask", "", {}, u"", u"True",
       {}},
      {"removing the old edition's task", true, false, true, "deltask AutoStartHarbexTD", "deltask AutoStartHarbexTD",
       {}, u"", u"True", {}},
      {"the download", false, false, true, "fetch", "delete C:\\Vantorel\\AutoStartHarbex.exe.download", "old", u"",
       u"True", "old"},
      {"registering", false, false, true, "create", "create", {}, u"AutoTestHarbex", u"True", "good"},
      {"deleting", false, true, true, "deltask AutoStartHarbexSQ", "delete C:\\Vantorel\\AutoStartHarbex.exe", "good",
       u"", u"False", {}},
      {"deleting fails: the task still runs", false, true, false, "deltask AutoStartHarbexSQ",
       "deltask AutoStartHarbexSQ", "good", u"AutoTestHarbex", u"True", "good"},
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
    if (c.registered) p.Add(kSqFile);
    if (c.inPlace) p.Add(kProgram, *c.inPlace);
    p.taskToolWorks = c.toolWorks;
    p.during = [&](const std::string& call) {
      // Compares the start of the call only: fetch matches the full entry with its address and
      // paths.
      if (call.rfind(c.waits, 0) == 0) w.closed = true;
    };
    w.whileAsking = [&] {
      if (c.waits == "ask") w.closed = true;
    };
    // Rows with a registered task untick the box, the others tick it.
    w.Click(!c.registered);
    // Handled apart because an empty prefix would match any call, and there would be no last call
    // to read.
    if (c.lastCall.empty()) {
      EXPECT_TRUE(p.calls.empty()) << p.calls.front();
    } else {
      ASSERT_FALSE(p.calls.empty());
      EXPECT_EQ(p.calls.back().rfind(c.lastCall, 0), 0u) << p.calls.back();
    }
    // The text after << is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(w.shown.empty()) << Utf16ToUtf8(w.shown.front());
    EXPECT_EQ(w.startChecked, !c.registered);  // as the user left it
    EXPECT_EQ(Custom(u"StarOnOff"), c.mark);
    EXPECT_EQ(Custom(u"SchedulerStartOnOff"), c.state);
    EXPECT_EQ(p.Content(kProgram), c.programAfter);
    EXPECT_FALSE(p.FileExists(kDownload));
  }
}
