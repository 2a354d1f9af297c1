// Task actions, the account rules, the task XML property and binary data,
// against the in-process Task Scheduler.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

#include "tasks/inprocess_scheduler.hpp"
#include "tasks/task_scheduler.hpp"

using namespace vr;
using namespace vr::tasks;
namespace fs = std::filesystem;

namespace {

// Records what reaches the Task Scheduler's registration call.
class RecordingService2 : public TaskService2Port {
 public:
  explicit RecordingService2(std::shared_ptr<TaskService2Port> inner) : inner_(std::move(inner)) {}
  struct Call {
    std::u16string name, user, password;
    int32_t logonType;
  };
  std::vector<Call> calls;
  bool refuse = false;  // the next registration fails, as a wrong password does
  void Connect(const std::u16string& s) override { inner_->Connect(s); }
  void Disconnect() override { inner_->Disconnect(); }
  bool Connected() override { return inner_->Connected(); }
  std::u16string TargetServer() override { return inner_->TargetServer(); }
  TaskFolderInfo GetFolder(const std::u16string& p) override { return inner_->GetFolder(p); }
  TaskFolderInfo CreateFolder(const std::u16string& p) override { return inner_->CreateFolder(p); }
  void DeleteFolder(const std::u16string& p) override { inner_->DeleteFolder(p); }
  std::vector<TaskFolderInfo> GetFolders(const std::u16string& p) override { return inner_->GetFolders(p); }
  std::vector<RegisteredTaskRef> GetTasks(const std::u16string& f, bool h) override { return inner_->GetTasks(f, h); }
  RegisteredTaskRef GetTask(const std::u16string& f, const std::u16string& n) override { return inner_->GetTask(f, n); }
  RegisteredTaskRef RegisterTask(const std::u16string& f, const std::u16string& n, const std::u16string& xml,
                                 int32_t flags, const std::u16string& u, const std::u16string& pw,
                                 int32_t type) override {
    calls.push_back({n, u, pw, type});
    if (refuse) {
      refuse = false;
      throw EOleSysError(static_cast<int32_t>(0x8007052E), u"The user name or password is incorrect.");
    }
    return inner_->RegisterTask(f, n, xml, flags, u, pw, type);
  }
  void DeleteTask(const std::u16string& f, const std::u16string& n) override { inner_->DeleteTask(f, n); }
  // The texts handed to a definition of the Task Scheduler, and a refusal to give
  // for the next one (as the Task Scheduler refuses XML against its schema).
  std::vector<std::u16string> definitionTexts;
  std::optional<EOleSysError> refuseXml;
  void LoadDefinitionXml(const std::u16string& xml) override {
    definitionTexts.push_back(xml);
    if (refuseXml) {
      EOleSysError e = *refuseXml;
      refuseXml.reset();
      throw e;
    }
    inner_->LoadDefinitionXml(xml);
  }

 private:
  std::shared_ptr<TaskService2Port> inner_;
};

const char16_t kPassword[] = u"Vr-Pw-4471-\u00e9";

class ActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("vr_actions_" + std::to_string(std::random_device{}()));
    ports = MakeInProcessPorts(root);
    store = std::static_pointer_cast<InProcessTaskService2>(ports.v2);
    recorder = std::make_shared<RecordingService2>(ports.v2);
    ports.v2 = recorder;
    sched = std::make_unique<TTaskScheduler>(ports);
    sched->Open();
    sched->CurrentFolderPath = u"\\";
  }
  void TearDown() override {
    sched.reset();
    // The test password is in no file these tests wrote.
    const std::u16string pw = kPassword;
    std::string pw8 = Utf16ToUtf8(pw), pw16(reinterpret_cast<const char*>(pw.data()), pw.size() * 2);
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      EXPECT_EQ(ss.str().find(pw8), std::string::npos) << e.path();
      EXPECT_EQ(ss.str().find(pw16), std::string::npos) << e.path();
    }
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  std::string Xml(const std::u16string& name) { return Utf16ToUtf8(store->GetTask(u"\\", name)->Xml()); }

  fs::path root;
  SchedulerPorts ports;
  std::shared_ptr<InProcessTaskService2> store;
  std::shared_ptr<RecordingService2> recorder;
  std::unique_ptr<TTaskScheduler> sched;
};

}  // namespace

TEST_F(ActionsTest, ApplicationNameByCountAndCurrentAction) {
  TTaskItem* t = sched->CreateNewItem(u"Acts");
  // No action.
  EXPECT_EQ(t->ApplicationName(), u"Empty");
  EXPECT_EQ(t->WorkingDirectory(), u"");  // reading adds nothing
  EXPECT_EQ(t->ActionsCount(), 0);
  EXPECT_EQ(t->CurrentAction(), 0);
  // Reading the parameters chooses action 1 first, which this task does not have.
  try {
    t->Parameters();
    ADD_FAILURE() << "Parameters of a task without actions";
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), hr::kInvalidArg);
  }
  EXPECT_EQ(t->CurrentAction(), 1);
  EXPECT_EQ(t->ActionsCount(), 0);  // and adds nothing
  t->SetCurrentAction(0);
  // One program action, written through the program properties.
  t->SetApplicationName(u"C:\\Tools\\run.exe");
  EXPECT_EQ(t->CurrentAction(), 1);
  EXPECT_EQ(t->ActionsCount(), 1);
  t->SetCurrentAction(0);
  EXPECT_EQ(t->ApplicationName(), u"C:\\Tools\\run.exe");
  EXPECT_EQ(t->Parameters(), u"");
  EXPECT_EQ(t->CurrentAction(), 1);  // reading the parameters chose the first action
  t->SetParameters(u"--all");
  t->SetWorkingDirectory(u"C:\\Tools");
  // Two actions.
  pugi::xml_node mail = t->InsertAction(6);
  ASSERT_TRUE(mail);
  t->SetCurrentAction(2);
  t->SetMailSendTo(u"ops@example.org");
  t->SetMailSubject(u"Report");
  struct Case {
    int32_t current;
    const char16_t* want;
  } cases[] = {{0, u"Multiple actions"}, {1, u"C:\\Tools\\run.exe"}, {2, u"Send an e-mail"}};
  for (const auto& c : cases) {
    t->SetCurrentAction(c.current);
    EXPECT_EQ(t->ApplicationName(), c.want) << c.current;
  }
  t->SetCurrentAction(2);
  EXPECT_EQ(t->MailSubject(), u"Report");
  EXPECT_THROW(t->Parameters(), EOleSysError);  // not a program action
  t->SetCurrentAction(0);
  EXPECT_EQ(t->MailSendTo(), u"");
  t->SetMailSendTo(u"nobody");  // no action chosen: nothing written
  t->SetCurrentAction(2);
  EXPECT_EQ(t->MailSendTo(), u"ops@example.org");
  t->SetCurrentAction(5);
  EXPECT_THROW(t->ApplicationName(), EOleSysError);

  // The lists describe the actions as registered.
  t->Save();
  std::vector<std::u16string> l1, l2;
  std::vector<int32_t> types;
  t->InsertAction(7);  // not registered yet: not in the lists
  t->GetTasksLists(l1, l2, types);
  EXPECT_EQ(l2, (std::vector<std::u16string>{u"Start a programm", u"Send an e-mail"}));
  EXPECT_EQ(l1, (std::vector<std::u16string>{u"C:\\Tools\\run.exe", u"ops@example.org Report"}));
  EXPECT_EQ(types, (std::vector<int32_t>{0, 6}));

  // Removing moves the later actions down and leaves CurrentAction as it was,
  // even when it then names no action.
  ASSERT_EQ(t->ActionsCount(), 3);
  t->SetCurrentAction(3);
  t->RemoveAction(0);
  t->RemoveAction(4);
  EXPECT_EQ(t->ActionsCount(), 3);
  t->RemoveAction(1);
  EXPECT_EQ(t->ActionsCount(), 2);
  EXPECT_EQ(t->CurrentAction(), 3);
  EXPECT_THROW(t->ApplicationName(), EOleSysError);  // there is no action 3 now
  struct After {
    int32_t current;
    const char16_t* want;
  } after[] = {{1, u"Send an e-mail"}, {2, u"Display a message"}};
  for (const auto& a : after) {
    t->SetCurrentAction(a.current);
    EXPECT_EQ(t->ApplicationName(), a.want) << a.current;
  }
  t->SetCurrentAction(1);
  t->RemoveAction(2);
  t->RemoveAction(1);
  EXPECT_EQ(t->CurrentAction(), 1);
  t->SetCurrentAction(0);
  EXPECT_EQ(t->ApplicationName(), u"Empty");
}

TEST_F(ActionsTest, ComHandlerIsKeptAsItIs) {
  const std::u16string xml =
      u"<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\"><Actions Context=\"A\">"
      u"<ComHandler><ClassId>{A6BA00FE-40E8-477C-B713-C64A14F18ADB}</ClassId><Data><![CDATA[<x a=\"1\"/>]]></Data>"
      u"</ComHandler></Actions></Task>";
  store->RegisterTask(u"\\", u"Com", xml, kTaskCreateOrUpdate, u"", u"", 3);
  TTaskItem* t = sched->ActivateTask(u"Com");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->ApplicationName(), u"COM Object");
  EXPECT_THROW(t->SetApplicationName(u"x.exe"), EOleSysError);  // the current action is no program
  t->SetComment(u"kept");
  t->Save();
  TaskDefinition back = TaskDefinition::FromXml(store->GetTask(u"\\", u"Com")->Xml());
  EXPECT_EQ(back.Text({"Actions", "ComHandler", "Data"}), u"<x a=\"1\"/>");
  std::vector<std::u16string> l1, l2;
  t->GetTasksLists(l1, l2);
  EXPECT_EQ(l1, std::vector<std::u16string>{u"{A6BA00FE-40E8-477C-B713-C64A14F18ADB}"});
}

TEST_F(ActionsTest, AccountTable) {
  struct Case {
    const char16_t *account, *password, *group;
    const char16_t *userId, *groupId;
    TTaskLogonType principalType;
    const char16_t* callUser;
    bool callPassword;
    TTaskLogonType callType;
    const char16_t* accountName;
    bool repeatsCredentials;  // a later save passes them again
  } cases[] = {
      {u"HX\\admin", kPassword, u"HX\\ops", u"", u"HX\\ops", TTaskLogonType::tltGroup, u"HX\\ops", false,
       TTaskLogonType::tltGroup, u"HX\\ops", false},
      {u"HX\\svc", kPassword, u"", u"HX\\svc", u"", TTaskLogonType::tltPassword, u"HX\\svc", true,
       TTaskLogonType::tltPassword, u"HX\\svc", true},
      {u"HX\\user", u"", u"", u"HX\\user", u"", TTaskLogonType::tltInteractiveToken, u"", false,
       TTaskLogonType::tltInteractiveToken, u"HX\\user", false},
      {u"SYSTEM", u"", u"", u"SYSTEM", u"", TTaskLogonType::tltServiceAccount, u"", false,
       TTaskLogonType::tltServiceAccount, u"SYSTEM", false},
      // Nothing given: the local system account, registered as a service account.
      {u"", u"", u"", u"System", u"", TTaskLogonType::tltServiceAccount, u"", false,
       TTaskLogonType::tltServiceAccount, u"System", false},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::u16string name = u"Acct" + IntToStr(n++);
    TTaskItem* t = sched->CreateNewItem(name);
    t->SetApplicationName(u"x.exe");
    recorder->calls.clear();
    t->SetAccountInformation(c.account, c.password, c.group);
    ASSERT_EQ(recorder->calls.size(), 1u) << Utf16ToUtf8(name);
    const auto& call = recorder->calls[0];
    EXPECT_EQ(call.user, c.callUser) << Utf16ToUtf8(name);
    EXPECT_EQ(!call.password.empty(), c.callPassword) << Utf16ToUtf8(name);
    if (c.callPassword) {
      EXPECT_EQ(call.password, kPassword);
    }
    EXPECT_EQ(call.logonType, static_cast<int32_t>(c.callType)) << Utf16ToUtf8(name);
    pugi::xml_node p = t->GetTaskDefinition()->Principal(false);
    EXPECT_EQ(NodeText(FindChild(p, "UserId")), c.userId) << Utf16ToUtf8(name);
    EXPECT_EQ(NodeText(FindChild(p, "GroupId")), c.groupId) << Utf16ToUtf8(name);
    EXPECT_EQ(t->TaskLogonType(), c.principalType) << Utf16ToUtf8(name);
    EXPECT_EQ(t->AccountName(), c.accountName) << Utf16ToUtf8(name);
    // Registered at once, but the item holds no registered task until it saves.
    EXPECT_FALSE(store->TaskFile(u"\\", name).empty());
    EXPECT_THROW(t->Run(), ETaskError);
    recorder->calls.clear();
    t->Save();
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0].password == kPassword, c.repeatsCredentials) << Utf16ToUtf8(name);
    EXPECT_EQ(recorder->calls[0].user.empty(), !(c.repeatsCredentials || c.group[0]));
    // The password is in no task XML.
    EXPECT_EQ(Xml(name).find(Utf16ToUtf8(kPassword)), std::string::npos);
    EXPECT_EQ(Utf16ToUtf8(t->Xml()).find(Utf16ToUtf8(kPassword)), std::string::npos);
  }
}

// A registration the Task Scheduler refuses leaves the item as it was: its
// principal and the account a later save registers with.
TEST_F(ActionsTest, ARefusedAccountLeavesTheTaskAsItWas) {
  TTaskItem* t = sched->CreateNewItem(u"Refused");
  t->SetApplicationName(u"x.exe");
  t->SetAccountInformation(u"HX\\svc", kPassword, u"");
  std::u16string before = t->Xml();
  for (const char16_t* group : {u"", u"HX\\ops"}) {
    recorder->refuse = true;
    EXPECT_THROW(t->SetAccountInformation(u"HX\\other", group[0] ? u"" : u"wrong", group), EOleSysError);
    EXPECT_EQ(t->Xml(), before);
    EXPECT_EQ(t->AccountName(), u"HX\\svc");
  }
  recorder->calls.clear();
  t->Save();
  ASSERT_EQ(recorder->calls.size(), 1u);
  EXPECT_EQ(recorder->calls[0].user, u"HX\\svc");
  EXPECT_EQ(recorder->calls[0].password, kPassword);
}

TEST_F(ActionsTest, AccountUnderTaskScheduler1) {
  sched->UseTaskScheduler1Only = true;
  sched->Open();
  TTaskItem* t = sched->CreateNewItem(u"OldAcct");
  EXPECT_THROW(t->AccountName(), EOleSysError);  // no account set yet
  t->SetAccountInformation(u"", u"", u"");  // the 1.0 form of the system account
  EXPECT_EQ(t->AccountName(), u"");
  t->SetAccountInformation(u"HX\\user", kPassword, u"");
  t->SetAccountInformation(u"SYSTEM", u"", u"");  // the system account by name: the same form
  EXPECT_EQ(t->AccountName(), u"");
  t->SetAccountInformation(u"HX\\svc", kPassword, u"");
  EXPECT_EQ(t->AccountName(), u"HX\\svc");
  EXPECT_EQ(t->ActionsCount(), 0);
  EXPECT_FALSE(t->InsertAction(0));
  EXPECT_EQ(t->MessTitle(), u"");
  EXPECT_THROW(t->SetMessTitle(u"x"), ETaskError);
  t->SetApplicationName(u"C:\\a.exe");
  t->SetParameters(u"-x");
  EXPECT_EQ(t->ApplicationName(), u"C:\\a.exe");
  EXPECT_EQ(t->Parameters(), u"-x");
  EXPECT_THROW(t->Xml(), ETaskError);
  EXPECT_EQ(t->CurFile(), u"C:\\windows\\Tasks\\OldAcct.job");
}

// Task Scheduler 1.0 knows the system account (the empty name) and user accounts
// with a password. LocalService and NetworkService, by any of their names, are
// refused with a message: written as the empty name the task would run as SYSTEM.
TEST_F(ActionsTest, LowRightsServiceAccountsRefusedUnderTaskScheduler1) {
  sched->UseTaskScheduler1Only = true;
  sched->Open();
  TTaskItem* t = sched->CreateNewItem(u"OldSvc");
  t->SetAccountInformation(u"HX\\svc", kPassword, u"");
  for (const char16_t* account :
       {u"LocalService", u"NT AUTHORITY\\LocalService", u"nt authority\\local service", u"LOCAL SERVICE",
        u"S-1-5-19", u"NetworkService", u"NT AUTHORITY\\NetworkService", u"NT AUTHORITY\\NETWORK SERVICE",
        u"network service", u"S-1-5-20"}) {
    try {
      t->SetAccountInformation(account, u"", u"");
      ADD_FAILURE() << Utf16ToUtf8(account) << " was taken";
    } catch (const ETaskError& e) {
      EXPECT_EQ(e.what(), "Task Scheduler 1.0 cannot run a task as \"" + Utf16ToUtf8(account) +
                              "\": it runs tasks only as the system account (SYSTEM) or as a user account with "
                              "its password.");
    }
    EXPECT_EQ(t->AccountName(), u"HX\\svc") << Utf16ToUtf8(account);
  }
  // The system account by any of its names is the empty name, as before.
  for (const char16_t* account : {u"", u"SYSTEM", u"NT AUTHORITY\\SYSTEM", u"S-1-5-18", u"LocalSystem"}) {
    t->SetAccountInformation(u"HX\\svc", kPassword, u"");
    t->SetAccountInformation(account, u"", u"");
    EXPECT_EQ(t->AccountName(), u"") << Utf16ToUtf8(account);
  }
}

// A task XML that cannot be taken leaves the item as it was: its definition, its
// triggers (which still write into it) and its current action.
TEST_F(ActionsTest, RefusedXmlLeavesTheItemAsItWas) {
  TTaskItem* t = sched->CreateNewItem(u"Whole");
  t->SetApplicationName(u"a.exe");
  t->SetComment(u"before");
  TTrigger* daily = t->Triggers().Add(TTriggerType::ttDaily);
  daily->SetBeginDate(EncodeDate(2024, 1, 1));
  t->Triggers().UpdateTriggers();
  const std::u16string head =
      u"<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">"
      u"<RegistrationInfo><Description>after</Description></RegistrationInfo><Triggers>";
  const std::u16string tail = u"</Triggers><Actions Context=\"Author\"><Exec><Command>b.exe</Command></Exec>"
                              u"<Exec><Command>c.exe</Command></Exec></Actions></Task>";
  struct Case {
    const char* what;
    std::u16string triggers;
  } cases[] = {
      {"a start boundary that is no date, met after a good trigger",
       u"<BootTrigger/><TimeTrigger><StartBoundary>2024-13-40T00:00:00</StartBoundary></TimeTrigger>"},
      {"a start time that is no time, in the first trigger",
       u"<TimeTrigger><StartBoundary>2024-01-01T25:00:00</StartBoundary></TimeTrigger><BootTrigger/>"},
  };
  for (const auto& c : cases) {
    t->SetCurrentAction(1);
    const std::u16string before = t->Xml();
    EXPECT_THROW(t->SetXml(head + c.triggers + tail), EConvertError) << c.what;
    EXPECT_EQ(t->Xml(), before) << c.what;
    EXPECT_EQ(t->Comment(), u"before") << c.what;
    ASSERT_EQ(t->Triggers().Count(), 1) << c.what;
    EXPECT_EQ(t->Triggers()[0].TriggerType(), TTriggerType::ttDaily) << c.what;
    EXPECT_EQ(t->ApplicationName(), u"a.exe") << c.what;
  }
  // The triggers kept still belong to the definition kept.
  t->Triggers()[0].SetBeginDate(EncodeDate(2025, 2, 3));
  t->Triggers().UpdateTriggers();
  EXPECT_NE(t->Xml().find(u"2025-02-03T"), std::u16string::npos);
}

// Task XML goes to a definition of the Task Scheduler's own: what the Task
// Scheduler refuses fails at SetXml with its code and text, and the item stays
// as it was. (The real Task Scheduler does this under Wine: tests/win/tasks.)
TEST_F(ActionsTest, XmlTheTaskSchedulerRefusesFailsOnWriting) {
  TTaskItem* t = sched->CreateNewItem(u"Checked");
  t->SetApplicationName(u"a.exe");
  const std::u16string before = t->Xml();
  const std::u16string xml =
      u"<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\"><Settings>"
      u"<Priority>12</Priority></Settings><Actions><Exec><Command>b.exe</Command></Exec></Actions></Task>";
  recorder->refuseXml = EOleSysError(static_cast<int32_t>(0x80041318), u"(1,148):Priority:12");
  try {
    t->SetXml(xml);
    ADD_FAILURE() << "the refused text was taken";
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), static_cast<int32_t>(0x80041318));
    EXPECT_EQ(e.Message(), u"(1,148):Priority:12");
  }
  EXPECT_EQ(recorder->definitionTexts, std::vector<std::u16string>{xml});
  EXPECT_EQ(t->Xml(), before);
  // Taken: the same text reaches the Task Scheduler and then the item.
  t->SetXml(xml);
  EXPECT_EQ(recorder->definitionTexts.size(), 2u);
  EXPECT_EQ(t->ApplicationName(), u"b.exe");
  // The in-process scheduler refuses there what it refuses at registration.
  for (const char16_t* text : {u"<NotATask/>", u"no XML at all"}) {
    int32_t registering = 0, loading = 0;
    try {
      store->RegisterTask(u"\\", u"Bad", text, kTaskCreateOrUpdate, u"", u"", 3);
    } catch (const EOleSysError& e) {
      registering = e.ErrorCode();
    }
    try {
      store->LoadDefinitionXml(text);
    } catch (const EOleSysError& e) {
      loading = e.ErrorCode();
    }
    EXPECT_EQ(registering, hr::kMalformedXml) << Utf16ToUtf8(text);
    EXPECT_EQ(loading, registering) << Utf16ToUtf8(text);
  }
}

TEST_F(ActionsTest, XmlWriteReadsTriggersAgain) {
  TTaskItem* t = sched->CreateNewItem(u"X");
  TTrigger* old = t->Triggers().Add(TTriggerType::ttDaily);
  old->SetBeginDate(EncodeDate(2024, 1, 1));
  std::u16string xml =
      u"<Task version=\"1.3\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\"><Triggers>"
      u"<BootTrigger><Delay>PT1M</Delay></BootTrigger><IdleTrigger/></Triggers><Actions Context=\"Author\">"
      u"<Exec><Command>b.exe</Command></Exec></Actions></Task>";
  t->SetXml(xml);
  ASSERT_EQ(t->Triggers().Count(), 2);
  EXPECT_EQ(t->Triggers()[0].TriggerType(), TTriggerType::ttAtStartup);
  t->Triggers().UpdateTriggers();  // no stale trigger writes the old daily values back
  EXPECT_EQ(XmlDifference(TaskDefinition::FromXml(xml).Root(), TaskDefinition::FromXml(t->Xml()).Root()), "");
  EXPECT_EQ(t->ApplicationName(), u"b.exe");
  EXPECT_THROW(t->SetXml(u"<NotATask/>"), EOleSysError);
  sched->UseTaskScheduler1Only = true;
  EXPECT_EQ([&] {
    try {
      t->Xml();
    } catch (const ETaskError& e) {
      return std::string(e.what());
    }
    return std::string();
  }(),
            "Use of Task Service 2.0 API is required! (Be sure to set UseTaskScheduler1Only to False)");
}

// New task XML leaves the current action as it was, as RemoveAction does: a
// number that names no action of the new XML makes the action properties fail.
TEST_F(ActionsTest, XmlWriteLeavesTheCurrentActionAsItWas) {
  TTaskItem* t = sched->CreateNewItem(u"Current");
  for (const char16_t* program : {u"a.exe", u"b.exe", u"c.exe"}) {
    t->InsertAction(0);
    t->SetCurrentAction(t->ActionsCount());
    t->SetApplicationName(program);
  }
  ASSERT_EQ(t->CurrentAction(), 3);
  t->SetXml(u"<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">"
            u"<Actions Context=\"Author\"><Exec><Command>d.exe</Command></Exec></Actions></Task>");
  EXPECT_EQ(t->ActionsCount(), 1);
  EXPECT_EQ(t->CurrentAction(), 3);
  try {
    t->ApplicationName();
    ADD_FAILURE() << "action 3 of a task with one action";
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), hr::kInvalidArg);
  }
  t->SetCurrentAction(1);
  EXPECT_EQ(t->ApplicationName(), u"d.exe");
}

TEST_F(ActionsTest, BinaryData) {
  TTaskItem* t = sched->CreateNewItem(u"Bin");
  // Even length: the bytes come back as they went in.
  std::string even("H\0i\0\xe9\0", 6);
  std::istringstream in(even);
  t->SetBinaryData(in);
  std::ostringstream out;
  t->GetBinaryData(out);
  EXPECT_EQ(out.str(), even);
  // Empty: no data.
  std::istringstream none("");
  t->SetBinaryData(none);
  std::ostringstream out2;
  t->GetBinaryData(out2);
  EXPECT_EQ(out2.str(), "");
  // Odd length, and code units XML cannot hold, are refused, not cut.
  std::istringstream odd(std::string("abc", 3));
  EXPECT_THROW(t->SetBinaryData(odd), ETaskError);
  std::istringstream nul(std::string("\0\0", 2));
  EXPECT_THROW(t->SetBinaryData(nul), ETaskError);

  // 1.0: at most 65535 bytes; longer data is refused, not cut.
  sched->UseTaskScheduler1Only = true;
  sched->Open();
  TTaskItem* w = sched->CreateNewItem(u"BinJob");
  std::istringstream odd1(std::string("\x01\x02\x03", 3));
  w->SetBinaryData(odd1);
  std::istringstream empty1("");
  w->SetBinaryData(empty1);  // keeps what it had
  std::ostringstream o1;
  w->GetBinaryData(o1);
  EXPECT_EQ(o1.str(), std::string("\x01\x02\x03", 3));
  std::istringstream big(std::string(65536, 'x'));
  try {
    w->SetBinaryData(big);
    FAIL();
  } catch (const ETaskError& e) {
    EXPECT_STREQ(e.what(), "Binary data of 65536 bytes is longer than the 65535 bytes a work item keeps.");
  }
  std::istringstream max(std::string(65535, 'y'));
  w->SetBinaryData(max);
  std::ostringstream o2;
  w->GetBinaryData(o2);
  EXPECT_EQ(o2.str().size(), 65535u);
}
