// The task XML dialog's logic against the in-process scheduler: export to a
// file, import under a new name, and what import must not do.
#include <algorithm>

#include "dialog_test_support.hpp"
#include "tasks/props_dlg.hpp"
#include "tasks/task_errors.hpp"
#include "tasks/xml_dlg.hpp"

using namespace vr;
using namespace vr::tasks;
using namespace vr::tasks::test;

namespace {

class FakeXmlView : public XmlDlgView, public RecordingMessages {
 public:
  std::vector<std::u16string> clipboardWrites;
  std::u16string openName, saveName;
  AccountScript account;
  int focusName = 0, focusXml = 0;
  bool clipboardHeld = false;  // text another program put there
  const char16_t* clipboardRefuses = nullptr;  // the failed step the copy reports
  void SetClipboardText(const std::u16string& t) override {
    if (clipboardRefuses) throw ETaskDialogError(std::u16string(clipboardRefuses));
    clipboardWrites.push_back(t);
  }
  bool ClipboardHasText() override { return clipboardHeld || !clipboardWrites.empty(); }
  std::u16string OpenFileName() override { return openName; }
  std::u16string SaveFileName() override { return saveName; }
  bool EditAccount(std::u16string& u, std::u16string& p, bool g) override { return account.Run(u, p, g); }
  std::u16string CurrentUserName() override { return u"tester"; }
  void FocusTaskName() override { ++focusName; }
  void FocusXml() override { ++focusXml; }
};

class XmlDlgTest : public DialogTest {
 protected:
  std::u16string FixtureXml(const char* name) { return TaskDefinition::FromXmlBytes(Fixture(name)).Xml(); }
  XmlDlgPresenter Importer() { return XmlDlgPresenter(*sched, nullptr, view, 123456); }
  FakeXmlView view;
};

TEST_F(XmlDlgTest, ExportWritesTheTaskAsTheSchedulerKeepsIt) {
  TTaskItem& task = Load("dialog_rich_task.xml", u"Backup");
  XmlDlgPresenter p(*sched, &task, view, 0);
  EXPECT_FALSE(p.ReadFailed());
  EXPECT_FALSE(p.form.importMode);
  EXPECT_EQ(p.form.caption, u"View / Export Task XML");
  EXPECT_EQ(p.form.taskName, u"Backup - Copy");
  fs::path out = root / "export.xml";
  view.saveName = Utf8ToUtf16(out.string());
  p.SaveFile();  // the clipboard holds no text: nothing is saved
  EXPECT_EQ(view.infos.back(), u"Aucun texte trouv\u00e9 dans le presse-papiers.");
  EXPECT_FALSE(fs::exists(out));
  p.CopyToClipboard();
  EXPECT_EQ(view.infos.back(), u"ClipBoard saved successfully!");
  EXPECT_EQ(view.clipboardWrites, std::vector<std::u16string>{task.Xml()});
  p.SaveFile();
  EXPECT_EQ(view.infos.back(), u"File saved successfully!");
  std::string bytes = ReadBytes(out);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(bytes, StoredBytes(u"Backup"));  // UTF-16LE with a byte-order mark, as the declaration says
  // Any text on the clipboard will do: the file holds the editor's text.
  FakeXmlView other;
  other.clipboardHeld = true;
  XmlDlgPresenter q(*sched, &task, other, 0);
  fs::path second = root / "second.xml";
  other.saveName = Utf8ToUtf16(second.string());
  q.SaveFile();
  EXPECT_EQ(ReadBytes(second), StoredBytes(u"Backup"));
}

TEST_F(XmlDlgTest, LoadReadsEveryEncodingIntoTheEditorAndTheClipboard) {
  std::u16string text = u"<Task>caf\u00e9</Task>";
  std::string utf8 = "<Task>caf\xC3\xA9</Task>";
  const std::pair<const char*, std::string> files[] = {
      {"utf16le", EncodeXmlFile(text)},
      {"utf16be", std::string("\xFE\xFF\0<\0T\0a\0s\0k\0>\0c\0a\0f\0\xE9\0<\0/\0T\0a\0s\0k\0>", 36)},
      {"utf8bom", "\xEF\xBB\xBF" + utf8},
      {"utf8", utf8},
  };
  for (const auto& [what, bytes] : files) {
    fs::path f = root / what;
    std::ofstream(f, std::ios::binary) << bytes;
    view.openName = Utf8ToUtf16(f.string());
    XmlDlgPresenter p = Importer();
    view.clipboardWrites.clear();
    p.LoadFile();
    EXPECT_EQ(p.form.xml, text) << what;
    EXPECT_EQ(view.clipboardWrites, std::vector<std::u16string>{text}) << what;
    EXPECT_EQ(view.infos.back(), u"The contents of the XML file have been copied to the clipboard!");
  }
}

// Every import is registered for the current user, also the system account's
// and a group's task, which need no account: no account dialog, an interactive
// token, everything else as written.
TEST_F(XmlDlgTest, EveryImportIsRegisteredForTheCurrentUser) {
  for (const char* fixture : {"dialog_system_task.xml", "dialog_group_task.xml", "dialog_rich_task.xml"}) {
    XmlDlgPresenter p = Importer();
    EXPECT_EQ(p.form.taskName, u"Imported task 123456");
    p.form.taskName = u"Copy of " + Utf8ToUtf16(fixture);
    p.form.xml = FixtureXml(fixture);
    ASSERT_TRUE(p.Import()) << fixture;
    TaskDefinition expected = TaskDefinition::FromXml(p.form.xml);
    pugi::xml_node principal = expected.Principal(true);
    if (auto group = FindChild(principal, "GroupId")) principal.remove_child(group);
    SetNodeText(EnsureChild(principal, "UserId"), u"tester");
    SetLogonTypeOfPrincipal(principal, TTaskLogonType::tltInteractiveToken);
    TaskDefinition stored = Stored(p.form.taskName);
    EXPECT_EQ(XmlDifference(expected.Root(), stored.Root()), "") << fixture;
    EXPECT_EQ(NodeText(FindChild(stored.Principal(false), "UserId")), u"tester") << fixture;
    EXPECT_EQ(LogonTypeOfPrincipal(stored.Principal(false)), TTaskLogonType::tltInteractiveToken) << fixture;
    EXPECT_FALSE(store->accounts[u"\\" + AsciiLowerCase(p.form.taskName)].credentialsStored) << fixture;
  }
  EXPECT_EQ(view.account.calls, 0);
  EXPECT_TRUE(view.errors.empty());
  EXPECT_EQ(Stored(u"Copy of dialog_rich_task.xml").Text({"Actions", "Exec", "Command"}), u"C:\\Tools\\rotate.exe");
}

// A logon that stores credentials (password, S4U, token or password) asks for
// the account with the current user offered; Cancel imports nothing.
TEST_F(XmlDlgTest, ALogonWithStoredCredentialsAsksForTheAccount) {
  for (const char* logon : {"Password", "S4U", "InteractiveTokenOrPassword"}) {
    std::string xml = Edited(Fixture("dialog_s4u_task.xml"), {{"<LogonType>S4U", std::string("<LogonType>") + logon}});
    std::u16string name = u"Imported " + Utf8ToUtf16(logon);
    XmlDlgPresenter p = Importer();
    p.form.taskName = name;
    p.form.xml = TaskDefinition::FromXmlBytes(xml).Xml();
    int registrations = store->registrations, calls = view.account.calls;
    view.account.ok = false;
    EXPECT_FALSE(p.Import()) << logon;
    EXPECT_EQ(view.account.calls, calls + 1) << logon;
    EXPECT_EQ(view.account.seenUser, u"tester") << logon;  // the current user
    EXPECT_EQ(view.account.seenPassword, u"") << logon;
    EXPECT_EQ(store->registrations, registrations) << logon;
    view.account.ok = true;
    view.account.user = u"HARBEX\\backup", view.account.password = u"pw";
    EXPECT_TRUE(p.Import()) << logon;  // the same name again: the cancelled attempt left nothing
    EXPECT_TRUE(store->accounts[u"\\" + AsciiLowerCase(name)].credentialsStored) << logon;
    EXPECT_EQ(LogonTypeOfPrincipal(Stored(name).Principal(false)), TTaskLogonType::tltPassword) << logon;
  }
}

// OK in the account editor with a user and no password. A password task would
// be registered with the user's interactive token, one that runs only while the
// user is logged on: refused with the properties windows' message, nothing
// imported, and a second try with the password imports it under the same name.
// An S4U task keeps its logon for the user entered; a token or password task
// runs with the token; the system account chosen is the system account.
TEST_F(XmlDlgTest, AUserWithoutAPasswordKeepsTheLogonTheXmlAsksFor) {
  struct Case {
    const char* logon;
    std::u16string user;  // as left in the account editor, with no password
    bool refused;
    std::u16string storedUser;
    TTaskLogonType stored;
  };
  const Case cases[] = {
      {"Password", u"HARBEX\\operator", true, u"HARBEX\\operator", TTaskLogonType::tltPassword},
      {"S4U", u"HARBEX\\operator", false, u"HARBEX\\operator", TTaskLogonType::tltS4U},
      {"InteractiveTokenOrPassword", u"HARBEX\\operator", false, u"HARBEX\\operator",
       TTaskLogonType::tltInteractiveToken},
      {"Password", u"", false, u"System", TTaskLogonType::tltServiceAccount},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.logon) + (c.user.empty() ? " as the system" : "");
    std::string xml =
        Edited(Fixture("dialog_s4u_task.xml"), {{"<LogonType>S4U", std::string("<LogonType>") + c.logon}});
    std::u16string name = Utf8ToUtf16("Imported " + what);
    XmlDlgPresenter p = Importer();
    p.form.taskName = name;
    p.form.xml = TaskDefinition::FromXmlBytes(xml).Xml();
    view.errors.clear();
    int registrations = store->registrations, calls = view.account.calls;
    view.account.ok = true, view.account.user = c.user, view.account.password = u"";
    EXPECT_EQ(p.Import(), !c.refused) << what;
    EXPECT_EQ(view.account.calls, calls + 1) << what;
    EXPECT_EQ(view.account.seenUser, u"tester") << what;
    if (c.refused) {
      EXPECT_EQ(view.errors, std::vector<std::u16string>{kPasswordNeeded}) << what;
      EXPECT_EQ(store->registrations, registrations) << what;
      EXPECT_TRUE(store->TaskFile(u"\\", name).empty()) << what;
      view.account.password = u"pw";
      EXPECT_TRUE(p.Import()) << what;
    }
    EXPECT_EQ(view.errors.size(), c.refused ? 1u : 0u) << what;
    // Everything as written but the account.
    TaskDefinition expected = TaskDefinition::FromXml(p.form.xml);
    SetNodeText(EnsureChild(expected.Principal(true), "UserId"), c.storedUser);
    SetLogonTypeOfPrincipal(expected.Principal(true), c.stored);
    TaskDefinition stored = Stored(name);
    EXPECT_EQ(XmlDifference(expected.Root(), stored.Root()), "") << what;
    EXPECT_EQ(LogonTypeOfPrincipal(stored.Principal(false)), c.stored) << what;
    EXPECT_EQ(store->accounts[u"\\" + AsciiLowerCase(name)].credentialsStored, c.refused) << what;
  }
}

// The task's XML that cannot be read is told with the error, and the window is
// told not to show.
TEST_F(XmlDlgTest, AnUnreadableDefinitionIsTold) {
  TTaskItem& task = Load("dialog_rich_task.xml", u"Backup");
  sched->UseTaskScheduler1Only = true;
  XmlDlgPresenter p(*sched, &task, view, 0);
  EXPECT_TRUE(p.ReadFailed());
  EXPECT_EQ(view.errors, std::vector<std::u16string>{u"Unable to read the task's XML definition.\n"
                                                     u"Use of Task Service 2.0 API is required! (Be sure to set "
                                                     u"UseTaskScheduler1Only to False)"});
  EXPECT_EQ(p.form.xml, u"");
}

TEST_F(XmlDlgTest, RefusedImportsChangeNothing) {
  Load("dialog_system_task.xml", u"Taken");
  sched->Clear();  // the list does not know the task: the import must still not replace it
  std::string taken = StoredBytes(u"Taken");
  int registrations = store->registrations;
  struct Case {
    const char* what;
    std::u16string name, xml;
    std::string message;
  };
  const Case cases[] = {
      {"no name", u"  ", FixtureXml("dialog_s4u_task.xml"), "Please enter a task name."},
      {"no XML", u"New", u" \r\n", "Please enter the task XML."},
      {"malformed", u"New", Utf8ToUtf16(Fixture("dialog_malformed.xml")),
       "Unable to import the task from XML.\nStart-end tags mismatch (line 5, column 5)"},
      {"not a task", u"New", u"<Job/>", "Unable to import the task from XML.\nThe task XML is malformed."},
      {"name taken", u"Taken", FixtureXml("dialog_s4u_task.xml"),
       "Unable to import the task from XML.\nTask with the name \"Taken\" already exists."},
  };
  for (const auto& c : cases) {
    XmlDlgPresenter p = Importer();
    p.form.taskName = c.name;
    p.form.xml = c.xml;
    EXPECT_FALSE(p.Import()) << c.what;
    ASSERT_FALSE(view.errors.empty()) << c.what;
    EXPECT_EQ(Utf16ToUtf8(view.errors.back()).substr(0, c.message.size()), c.message) << c.what;
  }
  EXPECT_EQ(view.focusName, 1);
  EXPECT_EQ(view.focusXml, 1);
  EXPECT_EQ(store->registrations, registrations);
  EXPECT_EQ(StoredBytes(u"Taken"), taken);
  EXPECT_TRUE(store->TaskFile(u"\\", u"New").empty());
}

// Without administrator rights the Task Scheduler refuses a task that asks for
// the highest run level ("access denied"); the import asks first and, with Yes,
// registers it with the least run level.
TEST_F(XmlDlgTest, AnElevatedTaskAsANonAdministrator) {
  SetEnvironmentChecks(nullptr, [] { return false; });
  try {
    store->RegisterTask(u"\\", u"As written", FixtureXml("dialog_system_task.xml"), kTaskCreateOrUpdate, u"", u"",
                        static_cast<int32_t>(TTaskLogonType::tltInteractiveToken));
    ADD_FAILURE() << "an elevated task registered without administrator rights";
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), hr::kAccessDenied);
  }
  XmlDlgPresenter p = Importer();
  p.form.xml = FixtureXml("dialog_system_task.xml");
  view.answers = {false, true};
  EXPECT_FALSE(p.Import());
  EXPECT_TRUE(store->TaskFile(u"\\", u"Imported task 123456").empty());
  EXPECT_TRUE(p.Import());
  EXPECT_EQ(view.questions.size(), 2u);
  EXPECT_TRUE(view.errors.empty());
  EXPECT_EQ(NodeText(FindChild(Stored(u"Imported task 123456").Principal(false), "RunLevel")), u"LeastPrivilege");
}

// A copy the clipboard does not take is told, never reported as done; a loaded
// file still reaches the editor.
TEST_F(XmlDlgTest, AFailedClipboardCopyIsTold) {
  TTaskItem& task = Load("dialog_rich_task.xml", u"Backup");
  fs::path file = root / "load.xml";
  std::ofstream(file, std::ios::binary) << "<Task/>";
  view.openName = Utf8ToUtf16(file.string());
  view.clipboardRefuses = u"The clipboard cannot be opened.";
  struct Case {
    const char* what;
    bool import;
    std::u16string message, xml;
  };
  const Case cases[] = {
      {"Copy to ClipBoard", false, u"The XML could not be copied to the clipboard.\nThe clipboard cannot be opened.",
       task.Xml()},
      {"Load Xml", true,
       u"The XML file was loaded, but it could not be copied to the clipboard.\nThe clipboard cannot be opened.",
       u"<Task/>"},
  };
  for (const auto& c : cases) {
    view.errors.clear(), view.infos.clear();
    XmlDlgPresenter p(*sched, c.import ? nullptr : &task, view, 0);
    if (c.import)
      p.LoadFile();
    else
      p.CopyToClipboard();
    EXPECT_EQ(view.errors, std::vector<std::u16string>{c.message}) << c.what;
    EXPECT_TRUE(view.infos.empty()) << c.what;
    EXPECT_EQ(p.form.xml, c.xml) << c.what;
  }
  EXPECT_TRUE(view.clipboardWrites.empty());
}

// "Save XML" writes a temporary file that the system names in the target's
// folder and puts it in the target's place: a file of the user's own named like
// the target and ".tmp" stays as it was, and nothing else is left behind.
TEST_F(XmlDlgTest, SaveXmlTouchesOnlyTheTarget) {
  TTaskItem& task = Load("dialog_rich_task.xml", u"Backup");
  fs::path folder = root / "saved";
  fs::create_directories(folder);
  const fs::path target = folder / "export.xml", own = folder / "export.xml.tmp";
  std::ofstream(own, std::ios::binary) << "the user's own file";
  view.clipboardHeld = true;
  for (const char* before : {"", "an older export"}) {  // a new file, then one replaced
    if (*before) std::ofstream(target, std::ios::binary) << before;
    XmlDlgPresenter p(*sched, &task, view, 0);
    view.saveName = Utf8ToUtf16(target.string());
    p.SaveFile();
    EXPECT_EQ(view.infos.back(), u"File saved successfully!") << before;
    EXPECT_EQ(ReadBytes(target), StoredBytes(u"Backup")) << before;
    EXPECT_EQ(ReadBytes(own), "the user's own file") << before;
    std::vector<fs::path> left;
    for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<fs::path>{"export.xml", "export.xml.tmp"})) << before;
  }
  // A folder that does not exist: told, and nothing written.
  XmlDlgPresenter p(*sched, &task, view, 0);
  fs::path missing = root / "missing" / "export.xml";
  view.saveName = Utf8ToUtf16(missing.string());
  view.infos.clear();
  p.SaveFile();
  EXPECT_EQ(view.errors.back(), u"Cannot write the file \"" + view.saveName + u"\".");
  EXPECT_TRUE(view.infos.empty());
  EXPECT_FALSE(fs::exists(root / "missing"));
}

TEST(XmlDlgFiles, ParseProblemsNameTheLine) {
  EXPECT_EQ(XmlParseProblem(u"<a>\n<b>\n</a>"), u"Start-end tags mismatch (line 3, column 3)");
  EXPECT_EQ(XmlParseProblem(u"<a/>"), u"");
  EXPECT_EQ(DecodeXmlFile(std::string("\xFF\xFE" "a\0", 4)), u"a");
  EXPECT_EQ(DecodeXmlFile("caf\xE9"), u"caf\u00e9");  // not UTF-8: the code page
}

}  // namespace
