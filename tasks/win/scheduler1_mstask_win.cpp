// Task Scheduler 1.0 through mstask: ITaskScheduler, ITask, ITaskTrigger and the
// work item's IPersistFile.
#include <windows.h>
#include <mstask.h>

#include <cstring>

#include "tasks/task_texts.hpp"
#include "platform/win/system_time_win.hpp"
#include "tasks/win/com_util.hpp"
#include "tasks/win/win_scheduler.hpp"

namespace vr::tasks::win {

namespace {

using vr::win::FromSystemTime;
using vr::win::ToSystemTime;

// The Task Scheduler service reads a work item's file right after it changes;
// a write or delete meeting that read is tried again for a short while.
template <typename F>
HRESULT RetryShared(F call) {
  // Up to 21 calls with 20 pauses of 25 ms, so a file that stays locked holds the calling thread
  // for about half a second. Success or any other error returns at once, and the last sharing
  // violation goes back to the caller. The callable must be repeatable, since it may run many
  // times.
  HRESULT hr = call();
  for (int i = 0; i < 20 && hr == HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION); ++i) {
    Sleep(25);
    hr = call();
  }
  return hr;
}

// Copies field by field because the two structs are separate types; the size and reserved fields
// come along here, though ToTrigger does not send them back.
TaskTrigger1 FromTrigger(const TASK_TRIGGER& t) {
  TaskTrigger1 r;
  r.cbTriggerSize = t.cbTriggerSize;
  r.Reserved1 = t.Reserved1;
  r.wBeginYear = t.wBeginYear, r.wBeginMonth = t.wBeginMonth, r.wBeginDay = t.wBeginDay;
  r.wEndYear = t.wEndYear, r.wEndMonth = t.wEndMonth, r.wEndDay = t.wEndDay;
  r.wStartHour = t.wStartHour, r.wStartMinute = t.wStartMinute;
  r.MinutesDuration = t.MinutesDuration, r.MinutesInterval = t.MinutesInterval;
  r.rgFlags = t.rgFlags;
  r.TriggerType = static_cast<uint32_t>(t.TriggerType);
  static_assert(sizeof(r.Type) >= 8 && sizeof(t.Type) >= 8, "trigger union");
  // The union is copied as raw bytes, and TriggerType tells which member is valid. Its largest
  // member, the monthly-by-date one, takes a DWORD and a WORD, padded to 8 bytes, so 8 covers
  // every trigger type.
  std::memcpy(&r.Type, &t.Type, 8);
  r.Reserved2 = t.Reserved2;
  r.wRandomMinutesInterval = t.wRandomMinutesInterval;
  return r;
}

// The reverse of FromTrigger, except that the size is this build's own and the reserved fields
// stay zero, whatever the record holds.
TASK_TRIGGER ToTrigger(const TaskTrigger1& r) {
  TASK_TRIGGER t{};
  t.cbTriggerSize = sizeof(TASK_TRIGGER);
  t.wBeginYear = r.wBeginYear, t.wBeginMonth = r.wBeginMonth, t.wBeginDay = r.wBeginDay;
  t.wEndYear = r.wEndYear, t.wEndMonth = r.wEndMonth, t.wEndDay = r.wEndDay;
  t.wStartHour = r.wStartHour, t.wStartMinute = r.wStartMinute;
  t.MinutesDuration = r.MinutesDuration, t.MinutesInterval = r.MinutesInterval;
  t.rgFlags = r.rgFlags;
  t.TriggerType = static_cast<TASK_TRIGGER_TYPE>(r.TriggerType);
  std::memcpy(&t.Type, &r.Type, 8);
  t.wRandomMinutesInterval = r.wRandomMinutesInterval;
  return t;
}

// One open work item. Getters and setters go straight to the ITask in memory, and changes reach
// the .job file only through Save. Apart from QueryInterface, methods pass the HRESULT to Check,
// so the value returned after it counts only for a call that got through.
class Win32WorkItem : public WorkItemPort {
 public:
  explicit Win32WorkItem(ComPtr<ITask> t) : t_(std::move(t)) {}
  std::u16string Comment() override {
    LPWSTR p = nullptr;
    Check(t_->GetComment(&p));
    return TaskMemText(p);
  }
  void SetComment(const std::u16string& v) override { Check(t_->SetComment(vr::win::W(v).c_str())); }
  std::u16string Creator() override {
    LPWSTR p = nullptr;
    Check(t_->GetCreator(&p));
    return TaskMemText(p);
  }
  void SetCreator(const std::u16string& v) override { Check(t_->SetCreator(vr::win::W(v).c_str())); }
  uint32_t Flags() override {
    DWORD f = 0;
    Check(t_->GetFlags(&f));
    return f;
  }
  void SetFlags(uint32_t v) override { Check(t_->SetFlags(v)); }
  uint32_t Priority() override {
    DWORD p = 0;
    Check(t_->GetPriority(&p));
    return p;
  }
  void SetPriority(uint32_t v) override { Check(t_->SetPriority(v)); }
  uint32_t MaxRunTime() override {
    DWORD ms = 0;
    Check(t_->GetMaxRunTime(&ms));
    return ms;
  }
  void SetMaxRunTime(uint32_t ms) override { Check(t_->SetMaxRunTime(ms)); }
  void IdleWait(uint16_t& idle, uint16_t& deadline) override {
    WORD i = 0, d = 0;
    Check(t_->GetIdleWait(&i, &d));
    idle = i, deadline = d;
  }
  void SetIdleWait(uint16_t idle, uint16_t deadline) override { Check(t_->SetIdleWait(idle, deadline)); }
  // S_OK means changed and S_FALSE means unchanged, so this must compare with S_OK: SUCCEEDED
  // would be true for both. A failing IsDirty call also reads as unchanged.
  bool IsDirty() override { return Persist()->IsDirty() == S_OK; }
  uint32_t ExitCode() override {
    DWORD c = 0;
    Check(t_->GetExitCode(&c));
    return c;
  }
  // Two results are in play: Check looks at whether the query worked, while s is the state of the
  // work item and is returned untouched, even when it is an error code.
  int32_t Status() override {
    HRESULT s = 0;
    Check(t_->GetStatus(&s));
    return s;
  }
  SystemTime MostRecentRunTime() override {
    SYSTEMTIME st{};
    Check(t_->GetMostRecentRunTime(&st));
    return FromSystemTime(st);
  }
  SystemTime NextRunTime() override {
    SYSTEMTIME st{};
    Check(t_->GetNextRunTime(&st));
    return FromSystemTime(st);
  }
  // A null end means no upper limit on the period. The count is a maximum, so fewer times may come
  // back.
  std::vector<SystemTime> GetRunTimes(const SystemTime& begin, const SystemTime* end, uint16_t count) override {
    SYSTEMTIME b = ToSystemTime(begin), e{};
    if (end) e = ToSystemTime(*end);
    // n goes in as the most times wanted and comes back as the number found: asked for 5 with 3
    // runs left in the period, it returns as 3 and the loop below copies 3.
    WORD n = count;
    SYSTEMTIME* times = nullptr;
    Check(t_->GetRunTimes(&b, end ? &e : nullptr, &n, &times));
    std::vector<SystemTime> r;
    for (WORD i = 0; times && i < n; ++i) r.push_back(FromSystemTime(times[i]));
    // The array belongs to the caller of GetRunTimes and is freed after copying; CoTaskMemFree
    // accepts null, so the case without times needs no test.
    CoTaskMemFree(times);
    return r;
  }
  // Trigger indexes run from 0 to this count less one. Deleting trigger 1 of three therefore
  // leaves 0 and 1, so don't keep an index across DeleteTrigger.
  uint16_t TriggerCount() override {
    WORD n = 0;
    Check(t_->GetTriggerCount(&n));
    return n;
  }
  TaskTrigger1 GetTrigger(uint16_t index) override {
    ComPtr<ITaskTrigger> tr;
    Check(t_->GetTrigger(index, tr.Out()));
    TASK_TRIGGER t{};
    // mstask expects the size to be filled in before the call, for reading as well as writing.
    t.cbTriggerSize = sizeof t;
    Check(tr->GetTrigger(&t));
    return FromTrigger(t);
  }
  // Overwrites an existing trigger as a whole; for a new one, call CreateTrigger first and use the
  // index it returns.
  void SetTrigger(uint16_t index, const TaskTrigger1& rec) override {
    ComPtr<ITaskTrigger> tr;
    Check(t_->GetTrigger(index, tr.Out()));
    TASK_TRIGGER t = ToTrigger(rec);
    Check(tr->SetTrigger(&t));
  }
  uint16_t CreateTrigger() override {
    WORD index = 0;
    ComPtr<ITaskTrigger> tr;
    Check(t_->CreateTrigger(&index, tr.Out()));
    return index;
  }
  void DeleteTrigger(uint16_t index) override { Check(t_->DeleteTrigger(index)); }
  std::u16string TriggerString(uint16_t index) override {
    LPWSTR p = nullptr;
    Check(t_->GetTriggerString(index, &p));
    return TaskMemText(p);
  }
  void Run() override { Check(t_->Run()); }
  void Terminate() override { Check(t_->Terminate()); }
  void Save(const std::u16string& fileName) override {
    std::wstring f = vr::win::W(fileName);
    ComPtr<IPersistFile> pf = Persist();
    // A null name makes IPersistFile save to the item's current file; a given name is written and,
    // through TRUE, becomes the current file. The strings and pf live outside the lambda, so each
    // retry uses the same ones.
    Check(RetryShared([&] { return pf->Save(fileName.empty() ? nullptr : f.c_str(), TRUE); }));
  }
  std::u16string CurFile() override {
    LPOLESTR p = nullptr;
    Check(Persist()->GetCurFile(&p));
    return TaskMemText(p);
  }
  std::u16string ApplicationName() override {
    LPWSTR p = nullptr;
    Check(t_->GetApplicationName(&p));
    return TaskMemText(p);
  }
  void SetApplicationName(const std::u16string& v) override { Check(t_->SetApplicationName(vr::win::W(v).c_str())); }
  std::u16string Parameters() override {
    LPWSTR p = nullptr;
    Check(t_->GetParameters(&p));
    return TaskMemText(p);
  }
  void SetParameters(const std::u16string& v) override { Check(t_->SetParameters(vr::win::W(v).c_str())); }
  std::u16string WorkingDirectory() override {
    LPWSTR p = nullptr;
    Check(t_->GetWorkingDirectory(&p));
    return TaskMemText(p);
  }
  void SetWorkingDirectory(const std::u16string& v) override { Check(t_->SetWorkingDirectory(vr::win::W(v).c_str())); }
  std::u16string AccountInformation() override {
    LPWSTR p = nullptr;
    Check(t_->GetAccountInformation(&p));
    return TaskMemText(p);
  }
  void SetAccountInformation(const std::u16string& account, const std::u16string& password, bool hasPassword) override {
    std::wstring a = vr::win::W(account), pw = vr::win::W(password);
    // A null password differs from an empty one: null says that none is supplied, which mstask
    // accepts for tasks that run only while the user is logged on. The flag keeps the two cases
    // apart.
    HRESULT hr = t_->SetAccountInformation(a.c_str(), hasPassword ? pw.c_str() : nullptr);
    // Wipes the local copy before Check, since an error raised there would leave the method with
    // the password still in freed memory. SecureZeroMemory is used because a plain memset could be
    // optimised away.
    SecureZeroMemory(pw.data(), pw.size() * sizeof(wchar_t));
    Check(hr);
  }
  std::vector<uint8_t> WorkItemData() override {
    WORD n = 0;
    BYTE* p = nullptr;
    Check(t_->GetWorkItemData(&n, &p));
    std::vector<uint8_t> r;
    if (p) {
      r.assign(p, p + n);
      CoTaskMemFree(p);
    }
    return r;
  }
  void SetWorkItemData(const std::vector<uint8_t>& data) override {
    // The size is passed as a WORD. Without this test 65536 bytes would be cut to 0 and 65537 to
    // 1, and the data would be stored short without an error.
    if (data.size() > 65535) RaiseOle(static_cast<int32_t>(E_INVALIDARG));
    // Asks for at least one byte, so that a null result means out of memory and never just empty
    // data.
    BYTE* p = static_cast<BYTE*>(CoTaskMemAlloc(data.size() ? data.size() : 1));
    if (!p) RaiseOle(static_cast<int32_t>(E_OUTOFMEMORY));
    std::memcpy(p, data.data(), data.size());
    HRESULT hr = t_->SetWorkItemData(static_cast<WORD>(data.size()), p);
    // Freed before Check so that a failed call does not leak the buffer.
    CoTaskMemFree(p);
    Check(hr);
  }
  void EditWorkItem() override { Check(t_->EditWorkItem(nullptr, 0)); }
  // The raw HRESULT goes back instead of being raised, so the caller must test it, and must
  // release the interface received on success.
  int32_t QueryInterface(const TInterfaceId& iid, void** out) override {
    return static_cast<int32_t>(t_->QueryInterface(ToIid(iid), out));
  }

 private:
  ComPtr<IPersistFile> Persist() {
    ComPtr<IPersistFile> pf;
    Check(t_->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(pf.Out())));
    return pf;
  }
  ComPtr<ITask> t_;
};

// mstask names work items without their ".job" extension.
std::wstring ItemName(const std::u16string& name) {
  // The length test comes first because n - 4 would wrap round on shorter names. Or-ing 0x20
  // lowers the ASCII letters, so "Backup.JOB" and "Backup.job" both give "Backup", while
  // "Backup.jobs" stays whole.
  size_t n = name.size();
  if (n >= 4 && (name[n - 4] == u'.') && (name[n - 3] | 0x20) == u'j' && (name[n - 2] | 0x20) == u'o' &&
      (name[n - 1] | 0x20) == u'b')
    return vr::win::W(name.substr(0, n - 4));
  return vr::win::W(name);
}

// The 1.0 service: Connect creates the scheduler object, and the calls that need it fetch it
// through Its(), which raises an error while there is none. Activate and NewWorkItem wrap the
// ITask they get in a Win32WorkItem that holds its own reference.
class Win32TaskService1 : public TaskService1Port {
 public:
  void Connect() override {
    // The old object is dropped first, so a failed Connect leaves the port disconnected. A
    // computer chosen with SetTargetComputer is lost with it and must be set again.
    its_.Reset();
    Check(CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskScheduler,
                           reinterpret_cast<void**>(its_.Out())));
  }
  void Disconnect() override { its_.Reset(); }
  bool Connected() override { return static_cast<bool>(its_); }
  std::vector<std::u16string> Enum() override {
    ComPtr<IEnumWorkItems> e;
    Check(Its()->Enum(e.Out()));
    std::vector<std::u16string> r;
    for (;;) {
      LPWSTR* names = nullptr;
      ULONG fetched = 0;
      HRESULT hr = e->Next(1, &names, &fetched);
      // Names are fetched one at a time. S_FALSE marks the end; a failure also stops the loop, and
      // the names read so far are returned.
      if (hr != S_OK || fetched == 0 || !names) {
        if (names) CoTaskMemFree(names);
        break;
      }
      r.push_back(TaskMemText(names[0]));
      // The array and the string in it are separate allocations; this frees the array alone, after
      // names[0] has been used.
      CoTaskMemFree(names);
    }
    return r;
  }
  // Answers null for any failure of the activation, not just for a missing item, so callers must
  // test the result; only a missing connection raises.
  std::unique_ptr<WorkItemPort> Activate(const std::u16string& name) override {
    ComPtr<ITask> t;
    if (FAILED(Its()->Activate(ItemName(name).c_str(), IID_ITask, reinterpret_cast<IUnknown**>(t.Out()))) || !t)
      return nullptr;
    return std::make_unique<Win32WorkItem>(t);
  }
  // The new item exists in memory only until its Save is called; failures raise here, unlike in
  // Activate.
  std::unique_ptr<WorkItemPort> NewWorkItem(const std::u16string& name) override {
    ComPtr<ITask> t;
    Check(Its()->NewWorkItem(ItemName(name).c_str(), CLSID_CTask, IID_ITask, reinterpret_cast<IUnknown**>(t.Out())));
    return std::make_unique<Win32WorkItem>(t);
  }
  void Delete(const std::u16string& name) override {
    std::wstring n = ItemName(name);
    Check(RetryShared([&] { return Its()->Delete(n.c_str()); }));
  }
  std::u16string TargetComputer() override {
    LPWSTR p = nullptr;
    Check(Its()->GetTargetComputer(&p));
    return TaskMemText(p);
  }
  void SetTargetComputer(const std::u16string& name) override {
    std::wstring n = vr::win::W(name);
    // Null selects the local computer.
    Check(Its()->SetTargetComputer(name.empty() ? nullptr : n.c_str()));
  }

 private:
  ITaskScheduler* Its() {
    if (!its_) RaiseOle(static_cast<int32_t>(HRESULT_FROM_WIN32(ERROR_NOT_CONNECTED)));
    return its_.Get();
  }
  // Must stay declared before its_: members are destroyed in reverse order, so the interface is
  // released while com_ still exists.
  ComScope com_;
  ComPtr<ITaskScheduler> its_;
};

}  // namespace

std::shared_ptr<TaskService1Port> MakeWin32TaskService1() { return std::make_shared<Win32TaskService1>(); }

std::shared_ptr<TaskService2Port> MakeWin32TaskService2();
std::shared_ptr<SchedulerServicePort> MakeWin32SchedulerService();

// Both task ports are made whatever the Windows version; that is cheap, as neither creates its COM
// scheduler object before Connect. vistaOrLater only passes the version on to the user of the
// ports.
SchedulerPorts MakeWin32SchedulerPorts() {
  InstallWin32Environment();
  SchedulerPorts p;
  p.v2 = MakeWin32TaskService2();
  p.v1 = MakeWin32TaskService1();
  p.service = MakeWin32SchedulerService();
  p.events = MakeWin32EventSource();
  p.vistaOrLater = IsVistaOrLater();
  return p;
}

}  // namespace vr::tasks::win
