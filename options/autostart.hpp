// Autostart at logon: the logon task "AutoStartHarbexSQ" that runs AutoStartHarbex.exe from
// the program's folder with the highest privileges, registered and deleted through schtasks,
// and the state kept in the Custom key (SchedulerStartOnOff, StarOnOff).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/settings_store.hpp"

namespace vr::options {

inline constexpr std::u16string_view kAutostartTaskName = u"AutoStartHarbexSQ";
inline constexpr std::u16string_view kOldAutostartTaskName = u"AutoStartHarbexTD";
inline constexpr std::u16string_view kAutostartProgram = u"AutoStartHarbex.exe";
inline constexpr std::u16string_view kTaskRegisteredMark = u"AutoTestHarbex";
inline constexpr std::u16string_view kAutostartDownloadPath = u"/download/startonoff/versionsq/AutoStartHarbex.exe";
// The program is downloaded under its name with this ending, beside it, and gets its own name
// only once it passed its check: the logon task never finds a program that was not checked.
inline constexpr std::u16string_view kAutostartDownloadEnding = u".download";
inline constexpr std::u16string_view kStackUninstallKey =
    u"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{harbexserver32}_is1";

// One argument quoted by the Windows command-line rules (as CommandLineToArgvW splits them).
std::u16string QuoteCommandLineArgument(std::u16string_view arg);
// The arguments joined into one command line, each quoted by those rules.
std::u16string JoinCommandLine(const std::vector<std::u16string>& args);

// schtasks arguments. The program path becomes the task's command line in double quotes, so
// that a folder with spaces cannot be taken for a shorter program name. Empty when the name
// or the path cannot be passed (a double quote or a control character in it).
std::vector<std::u16string> CreateLogonTaskArguments(std::u16string_view name, std::u16string_view programPath);
std::vector<std::u16string> DeleteLogonTaskArguments(std::u16string_view name);
std::vector<std::u16string> CreateTaskFromXmlArguments(std::u16string_view name, std::u16string_view xmlFile);

// The same logon task as task XML (logon trigger, highest run level, one program action).
std::u16string LogonTaskXml(std::u16string_view programPath);

// The expected SHA-256 digest of the autostart program, built into the program (the build's
// VR_AUTOSTART_SHA256) so that no setting can change it. Empty in a build without one:
// autostart then says it is unavailable and registers nothing.
extern const std::string_view kAutostartProgramSha256;

// The schtasks tool. Each call waits for the tool (bounded) and is false when it could not be
// started or failed; whether the task is there is then checked by its file.
class ILogonTaskTool {
 public:
  virtual ~ILogonTaskTool() = default;
  virtual bool CreateLogonTask(std::u16string_view name, std::u16string_view programPath) = 0;
  virtual bool DeleteLogonTask(std::u16string_view name) = 0;
};

// Files, the download and the stack's install folder.
class IAutostartPlatform {
 public:
  virtual ~IAutostartPlatform() = default;
  virtual bool FileExists(std::u16string_view path) = 0;  // a file, not a folder
  virtual void DeleteFile(std::u16string_view path) = 0;
  // Lower-case hexadecimal SHA-256 of the file; nullopt when it cannot be read.
  virtual std::optional<std::string> FileSha256(std::u16string_view path) = 0;
  // Fetches https://host + path into the file `into` unless `current` (the file in place) is
  // not older. Nothing is written when the file is not fetched.
  virtual void FetchNewer(std::u16string_view host, std::u16string_view path, std::u16string_view current,
                          std::u16string_view into) = 0;
  // Gives the file `from` the name `to`, replacing a file of that name.
  virtual bool RenameFile(std::u16string_view from, std::u16string_view to) = 0;
  // InstallLocation of the stack's uninstall key (64-bit view, read-only); nullopt when missing.
  virtual std::optional<std::u16string> ReadStackInstallFolder() = 0;
};

enum class ReplaceAnswer { Create, Keep, Other };

// The options window's side: its task dialogs and its two check boxes.
class IAutostartWindow {
 public:
  virtual ~IAutostartWindow() = default;
  virtual ReplaceAnswer AskReplaceOldTask() = 0;
  virtual void ShowInformation(std::u16string_view text, bool warning) = 0;
  // Setting the box runs OnStartClick again, as the window's click handler does.
  virtual void SetStartChecked(bool checked) = 0;
  virtual void SetQuietEnabled(bool enabled) = 0;
  virtual void SetQuietChecked(bool checked) = 0;
  // The download and the schtasks runs wait with the window's messages flowing: the user may
  // close the window meanwhile. Asked after each of them; a closed window's autostart stops
  // there without a word.
  virtual bool WindowClosed() = 0;
};

struct AutostartSettings {
  std::u16string programFolder;  // with a final backslash
  std::u16string downloadHost;
  std::string expectedSha256;  // hexadecimal; empty: autostart is unavailable
  std::u16string tasksFolder;  // the system folder's Tasks folder, with a final backslash
};

extern const std::u16string_view kReplaceOldTaskText;
extern const std::u16string_view kKeepText;
extern const std::u16string_view kAddedText;
extern const std::u16string_view kDeletedText;
extern const std::u16string_view kCheckFailedText;
extern const std::u16string_view kUnavailableText;
extern const std::u16string_view kRegisterFailedText;
extern const std::u16string_view kDeleteFailedText;
extern const std::u16string_view kPlaceFailedText;

class Autostart {
 public:
  Autostart(shell::SettingsStore& settings, IAutostartPlatform& platform, ILogonTaskTool& tasks,
            IAutostartWindow& window, AutostartSettings config);

  void WriteSchedulerStartOnOff(bool enable);
  bool ReadSchedulerStartOnOff();
  // At window creation: a missing task file resets both values to the off state.
  void ResetWhenTaskMissing();
  // The check box's click handler.
  void OnStartClick(bool checked);

  std::u16string StackInstallFolder;  // kept from the last ReadStackInstallFolder

 private:
  void Register();
  void Remove();
  bool TaskExists(std::u16string_view name);

  shell::SettingsStore& settings_;
  IAutostartPlatform& platform_;
  ILogonTaskTool& tasks_;
  IAutostartWindow& window_;
  AutostartSettings config_;
};

}  // namespace vr::options
