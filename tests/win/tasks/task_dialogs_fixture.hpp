// The task dialogs under Wine open tasks of the in-process scheduler linked into
// the program: Wine's Task Scheduler 2.0 keeps no triggers or actions, so it
// cannot stand behind these dialogs. Tasks are registered from the fixtures.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/strings.hpp"
#include "tasks/inprocess_scheduler.hpp"
#include "tasks/task_scheduler.hpp"

namespace vr::tasks::wintest {

inline std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::filesystem::path FixturePath(const char* name) {
  std::u16string p = u"Z:" + Utf8ToUtf16(std::string(VR_FIXTURES) + "/tasks/" + name);
  return std::filesystem::path(std::wstring(p.begin(), p.end()));
}

struct InProcessTasks {
  InProcessTasks() {
    root = std::filesystem::temp_directory_path() /
           ("vr_taskdlg_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount()));
    ports = MakeInProcessPorts(root);
    store = std::static_pointer_cast<InProcessTaskService2>(ports.v2);
    store->Connect(u"");
    scheduler = std::make_unique<TTaskScheduler>(ports);
    scheduler->SetActive(true);
    scheduler->CurrentFolderPath = u"\\";
    SetCurrentLocale(EnUsLocale());
  }
  ~InProcessTasks() {
    scheduler.reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  TTaskItem& Load(const char* fixture, const std::u16string& name) { return LoadXml(ReadBytes(FixturePath(fixture)), name); }
  // Registers task XML (any encoding) under a name and returns the activated task.
  TTaskItem& LoadXml(const std::string& bytes, const std::u16string& name) {
    std::u16string xml = TaskDefinition::FromXmlBytes(bytes).Xml();
    auto type = LogonTypeOfPrincipal(TaskDefinition::FromXml(xml).Principal(false));
    store->RegisterTask(u"\\", name, xml, kTaskCreateOrUpdate, u"", u"", static_cast<int32_t>(type));
    TTaskItem* item = scheduler->ActivateTask(name);
    item->Activate();
    return *item;
  }
  // The scheduler taken over by the in-process Task Scheduler 1.0, with one saved
  // work item that runs the given program.
  TTaskItem& UseTaskScheduler1(const std::u16string& name, const std::u16string& program) {
    scheduler.reset();
    ports.vistaOrLater = false;
    scheduler = std::make_unique<TTaskScheduler>(ports);
    scheduler->SetActive(true);
    TTaskItem* item = scheduler->CreateNewItem(name);
    item->SetApplicationName(program);
    return *item;
  }
  std::string StoredBytes(const std::u16string& name) { return ReadBytes(store->TaskFile(u"\\", name)); }

  std::filesystem::path root;
  SchedulerPorts ports;
  std::shared_ptr<InProcessTaskService2> store;
  std::unique_ptr<TTaskScheduler> scheduler;
};

}  // namespace vr::tasks::wintest
