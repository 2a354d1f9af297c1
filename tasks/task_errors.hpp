// The task library's exception classes and its message table.
#pragma once

#include <cstdint>
#include <string>

#include "platform/exceptions.hpp"

namespace vr::tasks {

VR_EXCEPTION_CLASS(ESchedulerError, Exception);
VR_EXCEPTION_CLASS(ETaskError, Exception);
VR_EXCEPTION_CLASS(ETriggerError, Exception);
VR_EXCEPTION_CLASS(ETaskDialogError, Exception);

// A failed Task Scheduler call: the result code and the system's text for it.
class EOleSysError : public vr::Exception {
 public:
  EOleSysError(int32_t code, std::u16string message) : vr::Exception(std::move(message)), code_(code) {}
  const char* ClassName() const noexcept override { return "EOleSysError"; }
  int32_t ErrorCode() const noexcept { return code_; }

 private:
  int32_t code_;
};

// Result codes the library and its in-process scheduler use.
namespace hr {
constexpr int32_t kOk = 0;
constexpr int32_t kFileNotFound = static_cast<int32_t>(0x80070002);
constexpr int32_t kPathNotFound = static_cast<int32_t>(0x80070003);
constexpr int32_t kAccessDenied = static_cast<int32_t>(0x80070005);
constexpr int32_t kInvalidArg = static_cast<int32_t>(0x80070057);
constexpr int32_t kInvalidName = static_cast<int32_t>(0x8007007B);
constexpr int32_t kDirNotEmpty = static_cast<int32_t>(0x80070091);
constexpr int32_t kAlreadyExists = static_cast<int32_t>(0x800700B7);
constexpr int32_t kLogonFailure = static_cast<int32_t>(0x8007052E);
constexpr int32_t kNotImpl = static_cast<int32_t>(0x80004001);
constexpr int32_t kFail = static_cast<int32_t>(0x80004005);
constexpr int32_t kMalformedXml = static_cast<int32_t>(0x8004131A);
constexpr int32_t kTaskDisabled = static_cast<int32_t>(0x80041326);
constexpr int32_t kNotRunning = static_cast<int32_t>(0x80041305);
constexpr int32_t kNoInterface = static_cast<int32_t>(0x80004002);
}  // namespace hr

// The system's text for a result code. On Windows the adapters install the
// system's own table; the portable default knows the codes above.
using HResultTextFn = std::u16string (*)(int32_t code);
void SetHResultTextFunction(HResultTextFn fn);
std::u16string HResultText(int32_t code);
[[noreturn]] void RaiseOle(int32_t code);
inline void OleCheck(int32_t code) {
  if (code < 0) RaiseOle(code);
}

// The message table.
namespace msg {
inline constexpr char kServiceNotRunning[] = "Task Scheduler service is not running.";
inline constexpr char kTaskIndexOutOfBounds[] = "Task index out of bounds (%d)";
inline constexpr char kFolderNotFound[] = "Folder \"%s\" not found.";
inline constexpr char kFolderExists[] = "A folder named \"%s\" already exists in \"%s\".";
inline constexpr char kRootCannotBeRenamed[] = "The root folder cannot be renamed.";
inline constexpr char kCouldNotActivate[] = "Could not activate \"%s\" task.";
inline constexpr char kTaskExists[] = "Task with the name \"%s\" already exists.";
inline constexpr char kTaskNotActivated[] = "Task \"%s\" is not activated.";
inline constexpr char kNeedTaskService2[] =
    "Use of Task Service 2.0 API is required! (Be sure to set UseTaskScheduler1Only to False)";
inline constexpr char kHistoryNeedsVista[] = "Task run history requires Windows Vista or later.";
inline constexpr char kTriggerIndexOutOfBounds[] = "Trigger index out of bounds (%d)";
// Added: a folder whose tasks cannot all be moved is not renamed at all.
inline constexpr char kFolderTaskNotMovable[] =
    "Folder \"%s\" cannot be renamed: task \"%s\" runs with a stored password.";

// Added: data a task cannot keep is refused rather than cut or mangled.
inline constexpr char kWorkItemDataTooLong[] = "Binary data of %d bytes is longer than the 65535 bytes a work item keeps.";
// Added: Task Scheduler 1.0 runs a work item as SYSTEM or as a user with a password;
// a service account with lower rights cannot be set there.
inline constexpr char kServiceAccountNeedsTaskService2[] =
    "Task Scheduler 1.0 cannot run a task as \"%s\": it runs tasks only as the system account (SYSTEM) or as a "
    "user account with its password.";
inline constexpr char kTaskDataNotText[] =
    "Binary data of a Task Scheduler 2.0 task must be UTF-16 text of even length without control characters.";

inline constexpr char kAngleNotScheduled[] = "<Task not scheduled>";
inline constexpr char kNotScheduled[] = "Task not scheduled";
inline constexpr char kMultipleSchedules[] = "Multiple schedule times";
inline constexpr char kAtOn[] = "At %s on %s";
inline constexpr char kEveryDay[] = "At %s every day";
inline constexpr char kEveryNDays[] = "At %s every %d days";
inline constexpr char kEveryWeek[] = "At %s every %s of every week, starting %s";
inline constexpr char kEveryNWeeks[] = "At %s every %s of every %d weeks, starting %s";
inline constexpr char kMonthly[] = "At %s on day %s of month %s, starting %s";
inline constexpr char kMonthlyDow[] = "Runs at %s on the %s %s of month %s, starting %s";
inline constexpr const char* kWeekNames[5] = {"First", "Second", "Third", "Fourth", "Last"};
inline constexpr char kIdle[] = "When computer is idle";
inline constexpr char kBoot[] = "On system startup";
inline constexpr char kLogon[] = "At logon";
inline constexpr char kConnect[] = "At connect to user session";
inline constexpr char kDisconnect[] = "At disconnect from user session";
inline constexpr char kLock[] = "At session lock";
inline constexpr char kUnlock[] = "At session unlock";
inline constexpr char kEvent[] = "At event";
inline constexpr char kRegistration[] = "At task creation/modification";
inline constexpr char kTriggerN[] = "Trigger %d";
inline constexpr char kActionExec[] = "Start a programm";
inline constexpr char kActionCom[] = "COM Object";
inline constexpr char kActionEmail[] = "Send an e-mail";
inline constexpr char kActionMessage[] = "Display a message";
inline constexpr char kEmpty[] = "Empty";
inline constexpr char kMultipleActions[] = "Multiple actions";
}  // namespace msg

// Fills "%s"/"%d" placeholders in order (numbers given as text) and returns UTF-16.
std::u16string Fmt(const char* fmt, std::initializer_list<std::u16string> args);

}  // namespace vr::tasks
