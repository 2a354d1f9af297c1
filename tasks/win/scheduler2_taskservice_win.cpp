// Task Scheduler 2.0 through ITaskService. Task definitions cross as task XML
// (ITaskFolder::RegisterTask, IRegisteredTask::get_Xml), so this adapter stays small.
#include <windows.h>
#include <taskschd.h>

#include <memory>

#include "platform/win/system_time_win.hpp"
#include "tasks/win/com_util.hpp"
#include "tasks/win/win_scheduler.hpp"

namespace vr::tasks::win {

namespace {

using vr::win::FromSystemTime;
using vr::win::ToSystemTime;

// For a folder at \Backup\Daily the name is "Daily" and the path is the whole string. f must not
// be null.
TaskFolderInfo Info(ITaskFolder* f) {
  Bstr name, path;
  Check(f->get_Name(name.Out()));
  Check(f->get_Path(path.Out()));
  return {name.Str(), path.Str()};
}

// One registered task, read live through its interface: each getter asks the service object again,
// and nothing is cached here.
class Win32RegisteredTask : public RegisteredTaskPort {
 public:
  explicit Win32RegisteredTask(ComPtr<IRegisteredTask> t) : t_(std::move(t)) {}
  std::u16string Name() override {
    Bstr b;
    Check(t_->get_Name(b.Out()));
    return b.Str();
  }
  std::u16string Path() override {
    Bstr b;
    Check(t_->get_Path(b.Out()));
    return b.Str();
  }
  std::u16string Xml() override {
    Bstr b;
    HRESULT hr = t_->get_Xml(b.Out());
    // A successful call may still leave no string, so both are tested. Otherwise the XML is taken
    // from the task's definition, and only a failure on that second way is raised.
    if (SUCCEEDED(hr) && b.Get()) return b.Str();
    ComPtr<ITaskDefinition> def;
    Check(t_->get_Definition(def.Out()));
    Check(def->get_XmlText(b.Out()));
    return b.Str();
  }
  int32_t State() override {
    TASK_STATE s = TASK_STATE_UNKNOWN;
    Check(t_->get_State(&s));
    return static_cast<int32_t>(s);
  }
  int32_t LastTaskResult() override {
    LONG r = 0;
    Check(t_->get_LastTaskResult(&r));
    return r;
  }
  TDateTime LastRunTime() override {
    DATE d = 0;
    Check(t_->get_LastRunTime(&d));
    return d;  // an OLE date is this program's date-time value
  }
  TDateTime NextRunTime() override {
    DATE d = 0;
    Check(t_->get_NextRunTime(&d));
    return d;
  }
  void Run(const std::u16string& parameters) override {
    Variant params;
    // Without parameters the variant stays as constructed, so the task is not handed an empty
    // string as an argument.
    if (!parameters.empty()) params.Set(parameters);
    // The running instance is needed only to receive the result; releasing it on return does not
    // stop the task.
    ComPtr<IRunningTask> running;
    Check(t_->Run(params.Get(), running.Out()));
  }
  // Here the end is required, unlike in the 1.0 port. n carries the maximum in and the number
  // found out, and the returned array is freed after copying.
  std::vector<SystemTime> GetRunTimes(const SystemTime& begin, const SystemTime& end, uint32_t count) override {
    SYSTEMTIME b = ToSystemTime(begin), e = ToSystemTime(end);
    DWORD n = count;
    SYSTEMTIME* times = nullptr;
    Check(t_->GetRunTimes(&b, &e, &n, &times));
    std::vector<SystemTime> r;
    for (DWORD i = 0; times && i < n; ++i) r.push_back(FromSystemTime(times[i]));
    CoTaskMemFree(times);
    return r;
  }
  int32_t QueryInterface(const TInterfaceId& iid, void** out) override {
    return static_cast<int32_t>(t_->QueryInterface(ToIid(iid), out));
  }

 private:
  ComPtr<IRegisteredTask> t_;
};

// The 2.0 service. Connect must come first, as Svc() raises an error without a service object.
// Calls on folders and tasks start at Folder(), which looks the folder up afresh each time, so no
// folder pointer outlives a call.
class Win32TaskService2 : public TaskService2Port {
 public:
  void Connect(const std::u16string& server) override {
    // The object is kept when Connect is called again, for example with another server. It also
    // survives a failed connection, so a non-null svc_ alone does not mean connected.
    if (!svc_) Check(CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
                                      reinterpret_cast<void**>(svc_.Out())));
    // The three empty variants stand for user, domain and password; left out, the connection uses
    // the caller's own Windows identity.
    Variant computer, none1, none2, none3;
    if (!server.empty()) computer.Set(server);
    Check(svc_->Connect(computer.Get(), none1.Get(), none2.Get(), none3.Get()));
  }
  void Disconnect() override { svc_.Reset(); }
  bool Connected() override {
    if (!svc_) return false;
    VARIANT_BOOL c = VARIANT_FALSE;
    // Asks the service object itself, and a failed query counts as not connected. The comparison
    // is with VARIANT_FALSE because a true VARIANT_BOOL is -1, not 1.
    return SUCCEEDED(svc_->get_Connected(&c)) && c != VARIANT_FALSE;
  }
  std::u16string TargetServer() override {
    Bstr b;
    Check(Svc()->get_TargetServer(b.Out()));
    return b.Str();
  }
  TaskFolderInfo GetFolder(const std::u16string& path) override { return Info(Folder(path).Get()); }
  TaskFolderInfo CreateFolder(const std::u16string& path) override {
    // The call is made on the root, so path is the full path of the new folder, not a name below
    // some current folder. The variant sddl stays empty, giving no security descriptor of its own.
    ComPtr<ITaskFolder> root = Folder(u"\\"), created;
    Bstr p(path);
    Variant sddl;
    Check(root->CreateFolder(p.Get(), sddl.Get(), created.Out()));
    return Info(created.Get());
  }
  void DeleteFolder(const std::u16string& path) override {
    ComPtr<ITaskFolder> root = Folder(u"\\");
    Bstr p(path);
    Check(root->DeleteFolder(p.Get(), 0));
  }
  std::vector<TaskFolderInfo> GetFolders(const std::u16string& path) override {
    ComPtr<ITaskFolderCollection> coll;
    Check(Folder(path)->GetFolders(0, coll.Out()));
    LONG count = 0;
    Check(coll->get_Count(&count));
    std::vector<TaskFolderInfo> r;
    // Task Scheduler collections count from 1: with three folders the indexes are 1, 2 and 3. A
    // loop from 0 would fail on its first item and miss the last.
    for (LONG i = 1; i <= count; ++i) {
      Variant index(i);
      ComPtr<ITaskFolder> f;
      Check(coll->get_Item(index.Get(), f.Out()));
      if (f) r.push_back(Info(f.Get()));
    }
    return r;
  }
  std::vector<RegisteredTaskRef> GetTasks(const std::u16string& folder, bool includeHidden) override {
    ComPtr<IRegisteredTaskCollection> coll;
    // Without TASK_ENUM_HIDDEN the service leaves hidden tasks out of the collection, so no
    // filtering is needed below.
    Check(Folder(folder)->GetTasks(includeHidden ? TASK_ENUM_HIDDEN : 0, coll.Out()));
    LONG count = 0;
    Check(coll->get_Count(&count));
    std::vector<RegisteredTaskRef> r;
    for (LONG i = 1; i <= count; ++i) {
      Variant index(i);
      ComPtr<IRegisteredTask> t;
      Check(coll->get_Item(index.Get(), t.Out()));
      if (t) r.push_back(std::make_shared<Win32RegisteredTask>(t));
    }
    return r;
  }
  RegisteredTaskRef GetTask(const std::u16string& folder, const std::u16string& name) override {
    ComPtr<IRegisteredTask> t;
    Bstr n(name);
    Check(Folder(folder)->GetTask(n.Get(), t.Out()));
    if (!t) RaiseOle(static_cast<int32_t>(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)));
    return std::make_shared<Win32RegisteredTask>(t);
  }
  RegisteredTaskRef RegisterTask(const std::u16string& folder, const std::u16string& name, const std::u16string& xml,
                                 int32_t flags, const std::u16string& user, const std::u16string& password,
                                 int32_t logonType) override {
    // Looked up before the password is copied into pw, so an unknown folder raises an error while
    // there is no copy to wipe.
    ComPtr<ITaskFolder> f = Folder(folder);
    Bstr n(name), x(xml);
    Variant u, pw, sddl;
    // An empty user or password is sent as an empty variant, meaning not given, rather than as an
    // empty string.
    if (!user.empty()) u.Set(user);
    if (!password.empty()) pw.Set(password);
    ComPtr<IRegisteredTask> t;
    HRESULT hr = f->RegisterTask(n.Get(), x.Get(), flags, u.Get(), pw.Get(), static_cast<TASK_LOGON_TYPE>(logonType),
                                 sddl.Get(), t.Out());
    // Has to stand between the call and Check: an error raised by Check would otherwise skip the
    // wipe.
    pw.Wipe();
    Check(hr);
    if (t) return std::make_shared<Win32RegisteredTask>(t);
    // A success that brings no task object answers null, where GetTask raises an error, so callers
    // must test for it.
    return nullptr;
  }
  void DeleteTask(const std::u16string& folder, const std::u16string& name) override {
    Bstr n(name);
    Check(Folder(folder)->DeleteTask(n.Get(), 0));
  }
  // Loads the XML into a new definition that is dropped on return. Nothing is registered; the use
  // of the call is that XML the service cannot read raises an error.
  void LoadDefinitionXml(const std::u16string& xml) override {
    ComPtr<ITaskDefinition> def;
    Check(Svc()->NewTask(0, def.Out()));
    Bstr x(xml);
    Check(def->put_XmlText(x.Get()));
  }

 private:
  ITaskService* Svc() {
    if (!svc_) RaiseOle(static_cast<int32_t>(HRESULT_FROM_WIN32(ERROR_NOT_CONNECTED)));
    return svc_.Get();
  }
  ComPtr<ITaskFolder> Folder(const std::u16string& path) {
    ComPtr<ITaskFolder> f;
    // An empty path means the root folder, so GetTasks with an empty folder lists the tasks
    // directly under the root.
    Bstr p(path.empty() ? u"\\" : path);
    Check(Svc()->GetFolder(p.Get(), f.Out()));
    if (!f) RaiseOle(static_cast<int32_t>(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)));
    return f;
  }
  // Declared before svc_ so that it is destroyed after it, and the service object is released
  // first.
  ComScope com_;
  ComPtr<ITaskService> svc_;
};

}  // namespace

std::shared_ptr<TaskService2Port> MakeWin32TaskService2() { return std::make_shared<Win32TaskService2>(); }

}  // namespace vr::tasks::win
