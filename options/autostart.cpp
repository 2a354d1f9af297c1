/*
 * Turns a Windows logon task for a helper program on and off and keeps the stored settings in step
 * with it. OnStartClick saves the user's choice, compares it with the "StarOnOff" mark and calls
 * Register or Remove when the two disagree. Register downloads the program, checks its digest,
 * puts it in place and creates the task, in that order; Remove deletes the task before the
 * program. Both ask again whether the window has closed after calls during which it may go. The
 * free functions build the schtasks arguments and an XML definition of such a task.
 */
#include "options/autostart.hpp"

#include "platform/strings.hpp"
#include "shell/command_line.hpp"

namespace vr::options {

const std::u16string_view kReplaceOldTaskText =
    u"A Scheduled Task for Version 32 Bits already exists.\r"
    u"There cannot be two Scheduled Tasks at the same time.\r"
    u"Do you want to Delete the 32-bit Scheduled Task and\r"
    u"Create a new 64-bit Scheduled Task?";
const std::u16string_view kKeepText = u"You have decided not to update your settings.\rYour settings will be reset.";
const std::u16string_view kAddedText =
    u"The AutoStartHarbex file has been added.\rRegistration in the Scheduler is effective.\r"
    u"Program will start automatically.";
const std::u16string_view kDeletedText =
    u"The AutoStartHarbex file has been deleted.\rRegistration in the Scheduler is deactivated.\r"
    u"Program will no longer start automatically.";
const std::u16string_view kCheckFailedText =
    u"The AutoStartHarbex file failed its integrity check and has been deleted.\r"
    u"Nothing has been registered in the Scheduler.";

#ifndef VR_AUTOSTART_SHA256
#define VR_AUTOSTART_SHA256 ""
#endif
const std::string_view kAutostartProgramSha256 = VR_AUTOSTART_SHA256;

const std::u16string_view kUnavailableText =
    u"Autostart is unavailable in this build: it carries no digest to check the AutoStartHarbex file against.\r"
    u"Nothing has been registered in the Scheduler.";
const std::u16string_view kRegisterFailedText =
    u"The scheduled task could not be registered.\rThe program will not start automatically.";
const std::u16string_view kDeleteFailedText =
    u"The scheduled task could not be deleted.\rThe program will still start automatically.";
const std::u16string_view kPlaceFailedText =
    u"The downloaded AutoStartHarbex file could not replace the one in the program's folder.\r"
    u"Nothing has been registered in the Scheduler.";

namespace {

constexpr std::u16string_view kCustom = u"Custom";

// A quote would end a quoted argument early and control characters have no place in a name or
// path, so both are refused, as is an empty text. Blanks are allowed.
bool Passable(std::u16string_view s) {
  if (s.empty()) return false;
  for (char16_t c : s)
    if (c == u'"' || c < 0x20) return false;
  return true;
}

std::u16string XmlEscape(std::u16string_view s) {
  std::u16string out;
  for (char16_t c : s) {
    switch (c) {
      // Each input character is looked at once, so the ampersands written here are not escaped
      // again: "a&b" becomes "a&amp;b".
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      case u'\'': out += u"&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::u16string QuoteCommandLineArgument(std::u16string_view arg) { return shell::QuoteArgument(arg); }

std::u16string JoinCommandLine(const std::vector<std::u16string>& args) {
  std::u16string out;
  for (const auto& a : args) {
    if (!out.empty()) out += u' ';
    out += QuoteCommandLineArgument(a);
  }
  return out;
}

std::vector<std::u16string> CreateLogonTaskArguments(std::u16string_view name, std::u16string_view programPath) {
  // An empty list means that the name or path was refused, so a caller has to test for it before
  // running anything.
  if (!Passable(name) || !Passable(programPath)) return {};
  // The path carries its own quotes because the task stores this value as a command line, where a
  // blank as in "C:\Program Files" would otherwise split it. /f replaces a task of the same name
  // without asking.
  return {u"/Create", u"/tn",     std::u16string(name), u"/tr",      u"\"" + std::u16string(programPath) + u"\"",
          u"/sc",     u"ONLOGON", u"/RL",               u"HIGHEST", u"/f"};
}

std::vector<std::u16string> DeleteLogonTaskArguments(std::u16string_view name) {
  if (!Passable(name)) return {};
  // /f leaves out the confirmation question, which would otherwise wait for input.
  return {u"/Delete", u"/tn", std::u16string(name), u"/f"};
}

std::vector<std::u16string> CreateTaskFromXmlArguments(std::u16string_view name, std::u16string_view xmlFile) {
  if (!Passable(name) || !Passable(xmlFile)) return {};
  return {u"/Create", u"/tn", std::u16string(name), u"/XML", std::u16string(xmlFile), u"/f"};
}

// Describes the task in XML, which can express settings that the plain schtasks switches do not
// offer: it starts and keeps running on battery, and PT0S removes the time limit. The trigger
// names no user, so it fires at the logon of any user. The declaration says UTF-16, so the text
// has to be saved in that encoding.
std::u16string LogonTaskXml(std::u16string_view programPath) {
  std::u16string x =
      u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
      u"<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\r\n"
      u"  <Triggers>\r\n    <LogonTrigger>\r\n      <Enabled>true</Enabled>\r\n    </LogonTrigger>\r\n  </Triggers>\r\n"
      u"  <Principals>\r\n    <Principal id=\"Author\">\r\n      <LogonType>InteractiveToken</LogonType>\r\n"
      u"      <RunLevel>HighestAvailable</RunLevel>\r\n    </Principal>\r\n  </Principals>\r\n"
      u"  <Settings>\r\n    <Enabled>true</Enabled>\r\n    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>\r\n"
      u"    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>\r\n"
      u"    <ExecutionTimeLimit>PT0S</ExecutionTimeLimit>\r\n  </Settings>\r\n"
      u"  <Actions Context=\"Author\">\r\n    <Exec>\r\n      <Command>";
  x += XmlEscape(programPath);
  x += u"</Command>\r\n    </Exec>\r\n  </Actions>\r\n</Task>\r\n";
  return x;
}

// The four interfaces are held by reference and must outlive this object.
Autostart::Autostart(shell::SettingsStore& settings, IAutostartPlatform& platform, ILogonTaskTool& tasks,
                     IAutostartWindow& window, AutostartSettings config)
    : settings_(settings), platform_(platform), tasks_(tasks), window_(window), config_(std::move(config)) {}

void Autostart::WriteSchedulerStartOnOff(bool enable) {
  settings_.WriteString(kCustom, u"SchedulerStartOnOff", enable ? u"True" : u"False");
}

// Anything but "True" counts as off, a missing entry included.
bool Autostart::ReadSchedulerStartOnOff() { return settings_.ReadString(kCustom, u"SchedulerStartOnOff") == u"True"; }

// Looks for the file that Windows keeps for a task under the task's name. The name is appended
// directly, so tasksFolder must end with a separator; an empty tasksFolder counts as "no task".
bool Autostart::TaskExists(std::u16string_view name) {
  return !config_.tasksFolder.empty() && platform_.FileExists(config_.tasksFolder + std::u16string(name));
}

// Covers a task that was deleted outside the program. Clearing the mark matters, because
// OnStartClick would otherwise take the task as registered and not create it again.
void Autostart::ResetWhenTaskMissing() {
  if (TaskExists(kAutostartTaskName)) return;
  settings_.WriteString(kCustom, u"SchedulerStartOnOff", u"False");
  settings_.WriteString(kCustom, u"StarOnOff", u"");
}

void Autostart::OnStartClick(bool checked) {
  WriteSchedulerStartOnOff(checked);
  window_.SetQuietEnabled(true);
  if (!checked) {
    window_.SetQuietEnabled(false);
    settings_.SetQuietMode(false);
    // The box shows what the settings report after the change, not the value that was asked for.
    window_.SetQuietChecked(settings_.IsQuietMode());
  }
  std::u16string mark = settings_.ReadString(kCustom, u"StarOnOff");
  std::u16string state = settings_.ReadString(kCustom, u"SchedulerStartOnOff");
  // Ticking registers only while the mark is empty, and unticking removes only while it is set; in
  // the other combinations there is nothing to do.
  if (state == u"True" && mark.empty()) Register();
  else if (state == u"False" && mark == kTaskRegisteredMark) Remove();
}

void Autostart::Register() {
  if (config_.expectedSha256.empty()) {
    // Without a digest to check against, nothing downloaded may run elevated at logon.
    window_.SetStartChecked(false);
    window_.ShowInformation(kUnavailableText, true);
    return;
  }
  if (TaskExists(kOldAutostartTaskName)) {
    const ReplaceAnswer answer = window_.AskReplaceOldTask();
    if (window_.WindowClosed()) return;  // closed while it asked: nothing is done
    switch (answer) {
      case ReplaceAnswer::Create:
        tasks_.DeleteLogonTask(kOldAutostartTaskName);
        if (window_.WindowClosed()) return;
        // When no folder is found, StackInstallFolder keeps the value it had.
        if (auto folder = platform_.ReadStackInstallFolder()) StackInstallFolder = *folder;
        {
          std::u16string old = StackInstallFolder + std::u16string(kAutostartProgram);
          if (platform_.FileExists(old)) platform_.DeleteFile(old);
        }
        break;
      case ReplaceAnswer::Keep:
        window_.SetStartChecked(false);
        window_.ShowInformation(kKeepText, false);
        return;
      // This answer goes on with the new task and leaves the old one registered.
      case ReplaceAnswer::Other:
        break;
    }
  }
  const std::u16string program = config_.programFolder + std::u16string(kAutostartProgram);
  const std::u16string download = program + std::u16string(kAutostartDownloadEnding);
  auto removeDownload = [&] {
    if (platform_.FileExists(download)) platform_.DeleteFile(download);
  };
  // It must be gone before the fetch, because the presence of this file is what tells below that
  // something was fetched.
  removeDownload();  // left by a run that did not end
  platform_.FetchNewer(config_.downloadHost, kAutostartDownloadPath, program, download);
  if (window_.WindowClosed()) {
    // Nothing checked, nothing registered, and the program in place stays as it was.
    removeDownload();
    return;
  }

  // The program runs elevated at every logon: a download gets the program's name, and the
  // task is registered, only when its digest is the expected one. When nothing was fetched
  // the program in place is checked.
  const bool fetched = platform_.FileExists(download);
  const std::u16string checked = fetched ? download : program;
  // A missing file gives no digest and so fails the check like a wrong one.
  auto digest = platform_.FileExists(checked) ? platform_.FileSha256(checked) : std::nullopt;
  // Hex digits may come in either case, so "AB12" and "ab12" are taken as equal.
  if (!digest || config_.expectedSha256.empty() ||
      AsciiLowerCase(*digest) != AsciiLowerCase(config_.expectedSha256)) {
    // When nothing was fetched, this deletes the program already in place, so a file that failed
    // the check does not stay under either name.
    if (platform_.FileExists(checked)) platform_.DeleteFile(checked);
    window_.SetStartChecked(false);
    window_.ShowInformation(kCheckFailedText, true);
    return;
  }
  // The rename is skipped when nothing was fetched, since the checked file already has its final
  // name.
  if (fetched && !platform_.RenameFile(download, program)) {
    removeDownload();
    window_.SetStartChecked(false);
    window_.ShowInformation(kPlaceFailedText, true);
    return;
  }
  // Success only once the task is there.
  const bool created = tasks_.CreateLogonTask(kAutostartTaskName, program) && TaskExists(kAutostartTaskName);
  if (window_.WindowClosed()) {
    // The window went meanwhile: only the state is kept true, so that the next window does
    // not register the task again.
    if (created) settings_.WriteString(kCustom, u"StarOnOff", kTaskRegisteredMark);
    return;
  }
  if (!created) {
    window_.SetStartChecked(false);
    window_.ShowInformation(kRegisterFailedText, true);
    return;
  }
  // The mark is written after the task was seen to exist, and it is what lets a later untick reach
  // Remove.
  settings_.WriteString(kCustom, u"StarOnOff", kTaskRegisteredMark);
  window_.ShowInformation(kAddedText, false);
}

void Autostart::Remove() {
  // The result of the call is not used; whether the task is gone is decided below by looking for
  // it.
  tasks_.DeleteLogonTask(kAutostartTaskName);
  // Whether the window went meanwhile or not, what is stored says what is there.
  const bool closed = window_.WindowClosed();
  if (TaskExists(kAutostartTaskName)) {
    // Still registered, and still run at logon: the state says so and the box shows it.
    if (closed) {
      // OnStartClick had already stored "False", so this sets it back. The mark is left alone, and
      // the next untick tries the removal again.
      WriteSchedulerStartOnOff(true);
      return;
    }
    window_.SetStartChecked(true);
    window_.ShowInformation(kDeleteFailedText, true);
    return;
  }
  const std::u16string program = config_.programFolder + std::u16string(kAutostartProgram);
  // The program goes after the task, so a task that could not be deleted does not point to a
  // missing file.
  if (platform_.FileExists(program)) platform_.DeleteFile(program);
  settings_.WriteString(kCustom, u"StarOnOff", u"");
  if (!closed) window_.ShowInformation(kDeletedText, false);
}

}  // namespace vr::options
