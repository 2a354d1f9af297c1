// The task XML dialog's logic against the in-process scheduler: export to a
// file, import under a new name, and what import must not do.
#include "dialog_test_support.hpp"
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
  void SetClipboardText(const std::u16string& t) override { clipboardWrites.push_back(t); }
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

TEST_F(XmlDlgTest, ImportRegistersUnderTheNewNameAndKeepsTheAccount) {
  // The system account and a group keep the principal as written.
  const std::pair<const char*, TTaskLogonType> cases[] = {
      {"dialog_system_task.xml", TTaskLogonType::tltServiceAccount},
      {"dialog_group_task.xml", TTaskLogonType::tltGroup},
  };
  for (const auto& [fixture, logon] : cases) {
    XmlDlgPresenter p = Importer();
    EXPECT_EQ(p.form.taskName, u"Imported task 123456");
    p.form.taskName = u"Copy of " + Utf8ToUtf16(fixture);
    p.form.xml = FixtureXml(fixture);
    ASSERT_TRUE(p.Import()) << fixture;
    TaskDefinition stored = Stored(p.form.taskName);
    EXPECT_EQ(XmlDifference(TaskDefinition::FromXml(p.form.xml).Root(), stored.Root()), "") << fixture;
    EXPECT_EQ(LogonTypeOfPrincipal(stored.Principal(false)), logon) << fixture;
  }
  EXPECT_EQ(view.account.calls, 0);
  EXPECT_TRUE(view.errors.empty());

  // An interactive token: registered for the current user, with no account dialog.
  XmlDlgPresenter p = Importer();
  p.form.xml = FixtureXml("dialog_rich_task.xml");
  ASSERT_TRUE(p.Import());
  EXPECT_EQ(view.account.calls, 0);
  TaskDefinition stored = Stored(u"Imported task 123456");
  EXPECT_EQ(NodeText(FindChild(stored.Principal(false), "UserId")), u"tester");
  EXPECT_EQ(LogonTypeOfPrincipal(stored.Principal(false)), TTaskLogonType::tltInteractiveToken);
  EXPECT_EQ(stored.Text({"Actions", "Exec", "Command"}), u"C:\\Tools\\rotate.exe");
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

TEST_F(XmlDlgTest, AnElevatedTaskAsANonAdministrator) {
  SetEnvironmentChecks(nullptr, [] { return false; });
  XmlDlgPresenter p = Importer();
  p.form.xml = FixtureXml("dialog_system_task.xml");
  view.answers = {false, true};
  EXPECT_FALSE(p.Import());
  EXPECT_TRUE(store->TaskFile(u"\\", u"Imported task 123456").empty());
  EXPECT_TRUE(p.Import());
  EXPECT_EQ(view.questions.size(), 2u);
  EXPECT_EQ(NodeText(FindChild(Stored(u"Imported task 123456").Principal(false), "RunLevel")), u"LeastPrivilege");
}

TEST(XmlDlgFiles, ParseProblemsNameTheLine) {
  EXPECT_EQ(XmlParseProblem(u"<a>\n<b>\n</a>"), u"Start-end tags mismatch (line 3, column 3)");
  EXPECT_EQ(XmlParseProblem(u"<a/>"), u"");
  EXPECT_EQ(DecodeXmlFile(std::string("\xFF\xFE" "a\0", 4)), u"a");
  EXPECT_EQ(DecodeXmlFile("caf\xE9"), u"caf\u00e9");  // not UTF-8: the code page
}

}  // namespace
