// Shared by the task dialog tests: the in-process Task Scheduler in a temporary
// folder (tasks kept as XML files), fixture tasks registered in it, and views
// that record what a dialog's logic asked of its window.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "platform/strings.hpp"
#include "tasks/inprocess_scheduler.hpp"
#include "tasks/task_dialog_support.hpp"

namespace vr::tasks::test {

namespace fs = std::filesystem;

inline std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::string Fixture(const char* name) { return ReadBytes(fs::path(VR_FIXTURES) / "tasks" / name); }

// The fixture's text with replacements applied, one (from, to) pair after another; each `from` must occur.
inline std::string Edited(std::string text, std::initializer_list<std::pair<std::string, std::string>> edits) {
  for (const auto& [from, to] : edits) {
    size_t p = text.find(from);
    EXPECT_NE(p, std::string::npos) << "fixture lacks: " << from;
    if (p != std::string::npos) text.replace(p, from.size(), to);
  }
  return text;
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("vr_taskdlg_" + std::to_string(std::random_device{}()));
    ports = MakeInProcessPorts(root);
    store = std::static_pointer_cast<InProcessTaskService2>(ports.v2);
    store->Connect(u"");
    sched = std::make_unique<TTaskScheduler>(ports);
    sched->SetActive(true);
    sched->CurrentFolderPath = u"\\";
    SetCurrentLocale(EnUsLocale());
    SetEnvironmentChecks(nullptr, nullptr);
  }
  void TearDown() override {
    SetEnvironmentChecks(nullptr, nullptr);
    sched.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // Registers a fixture under a name and returns the activated task.
  TTaskItem& Load(const char* fixture, const std::u16string& name) {
    std::u16string xml = TaskDefinition::FromXmlBytes(Fixture(fixture)).Xml();
    auto type = LogonTypeOfPrincipal(TaskDefinition::FromXml(xml).Principal(false));
    bool password = type == TTaskLogonType::tltPassword;
    store->RegisterTask(u"\\", name, xml, kTaskCreateOrUpdate, password ? u"HARBEX\\svc" : u"",
                        password ? u"secret" : u"", static_cast<int32_t>(type));
    TTaskItem* item = sched->ActivateTask(name);
    EXPECT_NE(item, nullptr);
    item->Activate();
    return *item;
  }
  std::string StoredBytes(const std::u16string& name) { return ReadBytes(store->TaskFile(u"\\", name)); }
  TaskDefinition Stored(const std::u16string& name) { return TaskDefinition::FromXmlBytes(StoredBytes(name)); }
  // The stored task against the expected XML text, as trees.
  std::string DifferenceFrom(const std::string& expected, const std::u16string& name) {
    return XmlDifference(TaskDefinition::FromXmlBytes(expected).Root(), Stored(name).Root());
  }

  fs::path root;
  SchedulerPorts ports;
  std::shared_ptr<InProcessTaskService2> store;
  std::unique_ptr<TTaskScheduler> sched;
};

// Records messages; answers questions from a queue (Yes when it is empty).
class RecordingMessages : public virtual DialogMessages {
 public:
  std::vector<std::u16string> errors, infos, questions;
  std::deque<bool> answers;
  void ShowError(const std::u16string& t) override { errors.push_back(t); }
  void ShowInfo(const std::u16string& t) override { infos.push_back(t); }
  bool AskYesNo(const std::u16string& t) override {
    questions.push_back(t);
    if (answers.empty()) return true;
    bool a = answers.front();
    answers.pop_front();
    return a;
  }
};

// An account editor that records how it was opened and answers as scripted.
struct AccountScript {
  int calls = 0;
  std::u16string seenUser, seenPassword;
  bool seenGroup = false;
  bool ok = true;
  std::u16string user, password;
  bool Run(std::u16string& u, std::u16string& p, bool group) {
    ++calls;
    seenUser = u, seenPassword = p, seenGroup = group;
    if (!ok) return false;
    u = user, p = password;
    return true;
  }
};

}  // namespace vr::tasks::test
