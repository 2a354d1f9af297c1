// The run history's event source: the event log API of "wevtapi.dll", bound at
// run time (the program also loads where it is missing). Every handle it opens
// is closed on every path.
#include <windows.h>

#include <cstring>

#include "platform/exceptions.hpp"
#include "platform/win/system_time_win.hpp"
#include "platform/win/win_error.hpp"
#include "platform/win/wstr.hpp"
#include "tasks/task_history.hpp"
#include "tasks/win/win_scheduler.hpp"

namespace vr::tasks::win {

namespace {

using EVT_HANDLE_ = HANDLE;
// Reads task run history from the Windows event log through functions looked up at run time. Query
// binds them on first use, runs the query and has Render turn each event's selected values into a
// history record, appended in the order the events are delivered. The order of the paths in Query
// fixes what v[0] to v[3] mean in Render, so the two must change together. Event handles close at
// the end of their scope, while the library stays loaded until the source is destroyed.
struct EvtVariant {  // EVT_VARIANT, 16 bytes
  union {
    UINT64 UInt64Val;
    LPCWSTR StringVal;
    GUID* GuidVal;
    UINT32 UInt32Val;
    UINT16 UInt16Val;
    UINT64 FileTimeVal;
  };
  DWORD Count;
  DWORD Type;
};
// Render walks the buffer as an array of this struct, so another size would misread every value
// after the first.
static_assert(sizeof(EvtVariant) == 16, "EVT_VARIANT");
constexpr DWORD kEvtVarTypeString = 1, kEvtVarTypeUInt32 = 8, kEvtVarTypeGuid = 15, kEvtVarTypeFileTime = 17;

using EvtQueryFn = EVT_HANDLE_(WINAPI*)(EVT_HANDLE_, LPCWSTR, LPCWSTR, DWORD);
using EvtNextFn = BOOL(WINAPI*)(EVT_HANDLE_, DWORD, EVT_HANDLE_*, DWORD, DWORD, PDWORD);
using EvtCreateRenderContextFn = EVT_HANDLE_(WINAPI*)(DWORD, LPCWSTR*, DWORD);
using EvtRenderFn = BOOL(WINAPI*)(EVT_HANDLE_, EVT_HANDLE_, DWORD, DWORD, PVOID, PDWORD, PDWORD);
using EvtCloseFn = BOOL(WINAPI*)(EVT_HANDLE_);
using TzToSystemFn = BOOL(WINAPI*)(const TIME_ZONE_INFORMATION*, const SYSTEMTIME*, SYSTEMTIME*);

[[noreturn]] void RaiseLastOSError() {
  // Read first, before another call can overwrite the thread's error code.
  DWORD e = GetLastError();
  throw EOSError(vr::win::SystemErrorMessage(e));
}

class Win32EventSource : public EventSourcePort {
 public:
  explicit Win32EventSource(std::wstring library) : library_(std::move(library)) {}
  ~Win32EventSource() override {
    if (module_) FreeLibrary(module_);
  }

  TDateTime Now() override {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return SystemTimeToDateTime(vr::win::FromSystemTime(st));
  }

  bool LocalToUtc(const SystemTime& local, SystemTime& utc) override {
    // Looked up once and shared by all instances. If the function is absent, LocalToUtc returns
    // false and leaves utc untouched.
    static TzToSystemFn fn = reinterpret_cast<TzToSystemFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "TzSpecificLocalTimeToSystemTime")));
    if (!fn) return false;
    SYSTEMTIME in = vr::win::ToSystemTime(local);
    SYSTEMTIME out{};
    // The null time zone means the one currently set on this computer.
    if (!fn(nullptr, &in, &out)) return false;
    utc = vr::win::FromSystemTime(out);
    return true;
  }

  bool Query(const std::u16string& channel, const std::u16string& query,
             std::vector<TRawHistoryEvent>& events) override {
    Bind();
    // A missing library and a single missing function end the same way: false, with events
    // unchanged.
    if (!query_ || !next_ || !context_ || !render_ || !close_) return false;
    Handle q(close_, query_(nullptr, vr::win::W(channel).c_str(), vr::win::W(query).c_str(), 0x1201));
    if (!q.h) return false;  // no library, a refused query, an unreadable channel
    LPCWSTR paths[4] = {L"Event/System/TimeCreated/@SystemTime", L"Event/System/Correlation/@ActivityID",
                        L"Event/EventData/Data[@Name='ResultCode']", L"Event/EventData/Data[@Name='ActionName']"};
    // Values are rendered in the order of this list. Unlike a refused query, a failure here
    // throws, and q is closed as the stack unwinds.
    Handle ctx(close_, context_(4, paths, 0));
    if (!ctx.h) RaiseLastOSError();
    for (;;) {
      EVT_HANDLE_ ev = nullptr;
      DWORD returned = 0;
      // EvtNext also returns false when the results run out, so this is the regular way out of the
      // loop. Query then returns true, even if no event was found.
      if (!next_(q.h, 1, &ev, INFINITE, 0, &returned) || returned == 0) break;
      Handle event(close_, ev);
      Render(ctx.h, event.h, events);
    }
    return true;
  }

 private:
  struct Handle {
    // Owns one event log handle and skips null ones. Its close function lives in the loaded
    // library, so a Handle must not outlive module_; here they are all locals of Query.
    Handle(EvtCloseFn c, EVT_HANDLE_ handle) : close(c), h(handle) {}
    ~Handle() {
      if (h) close(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    EvtCloseFn close;
    EVT_HANDLE_ h;
  };

  void Bind() {
    if (tried_) return;
    // Set before loading, so a failed load is not repeated on later queries.
    tried_ = true;
    module_ = LoadLibraryW(library_.c_str());
    if (!module_) return;
    auto get = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(module_, name)); };
    query_ = reinterpret_cast<EvtQueryFn>(get("EvtQuery"));
    next_ = reinterpret_cast<EvtNextFn>(get("EvtNext"));
    context_ = reinterpret_cast<EvtCreateRenderContextFn>(get("EvtCreateRenderContext"));
    render_ = reinterpret_cast<EvtRenderFn>(get("EvtRender"));
    close_ = reinterpret_cast<EvtCloseFn>(get("EvtClose"));
  }

  void Render(EVT_HANDLE_ ctx, EVT_HANDLE_ event, std::vector<TRawHistoryEvent>& events) {
    DWORD used = 0, count = 0;
    // The first call passes no buffer and is expected to fail with ERROR_INSUFFICIENT_BUFFER,
    // leaving the required byte count in used. Any other error throws.
    if (!render_(ctx, event, 0, 0, nullptr, &used, &count) && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
      RaiseLastOSError();
    if (used == 0) return;
    std::vector<uint8_t> buffer(used);
    if (!render_(ctx, event, 0, used, buffer.data(), &used, &count)) RaiseLastOSError();
    // All four values are needed, which takes 4 * 16 = 64 bytes; an event with less is skipped.
    if (count < 4 || buffer.size() < 4 * sizeof(EvtVariant)) return;
    // String and GUID values are pointers, so their contents are copied into e while the buffer is
    // still alive.
    const auto* v = reinterpret_cast<const EvtVariant*>(buffer.data());
    TRawHistoryEvent e;
    if (v[0].Type == kEvtVarTypeFileTime) {
      FILETIME utc, local;
      // Splits the 64-bit time into halves: 0x0000000100000002 gives low 2 and high 1.
      utc.dwLowDateTime = static_cast<DWORD>(v[0].FileTimeVal);
      utc.dwHighDateTime = static_cast<DWORD>(v[0].FileTimeVal >> 32);
      SYSTEMTIME st;
      if (FileTimeToLocalFileTime(&utc, &local) && FileTimeToSystemTime(&local, &st)) {
        e.HasEventTime = true;
        e.EventTime = SystemTimeToDateTime(vr::win::FromSystemTime(st));
      }
    }
    if (v[1].Type == kEvtVarTypeGuid && v[1].GuidVal) {
      e.HasActivityId = true;
      std::memcpy(e.ActivityId.data(), v[1].GuidVal, 16);
    }
    if (v[2].Type == kEvtVarTypeUInt32) {
      e.HasResultCode = true;
      // The result code may arrive as a number or as text, and both forms end up in the same
      // field.
      e.ResultCode = v[2].UInt32Val;
    } else if (v[2].Type == kEvtVarTypeString && v[2].StringVal && *v[2].StringVal) {
      std::wstring s = v[2].StringVal;
      wchar_t* end = nullptr;
      unsigned long long n = wcstoull(s.c_str(), &end, 10);
      // The whole text must be a decimal number that fits 32 bits. "267009" passes; "0x41301"
      // stops at the x, "-1" is refused for its sign, and "4294967296" is one too large.
      if (end && *end == 0 && !s.empty() && s[0] != L'-' && n <= 0xFFFFFFFFull) {
        e.HasResultCode = true;
        e.ResultCode = static_cast<uint32_t>(n);
      }
    }
    if (v[3].Type == kEvtVarTypeString && v[3].StringVal) e.ActionName = vr::win::U(v[3].StringVal);
    // The event is kept even when values are absent; the Has flags tell which of the time,
    // activity and result code were found.
    events.push_back(e);
  }

  std::wstring library_;
  bool tried_ = false;
  HMODULE module_ = nullptr;
  EvtQueryFn query_ = nullptr;
  EvtNextFn next_ = nullptr;
  EvtCreateRenderContextFn context_ = nullptr;
  EvtRenderFn render_ = nullptr;
  EvtCloseFn close_ = nullptr;
};

}  // namespace

std::shared_ptr<EventSourcePort> MakeWin32EventSource(const wchar_t* library) {
  // A null name selects the system's event log library; another name replaces it.
  return std::make_shared<Win32EventSource>(library ? library : L"wevtapi.dll");
}

}  // namespace vr::tasks::win
