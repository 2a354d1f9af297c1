/*
 * Works out the built-in values from readings supplied by ISystemInfo, so nothing here calls the
 * system directly. Some functions pass one reading straight through, while the temporary
 * directory, system drive and command interpreter choose between sources. Only GetTempDir adds a
 * trailing backslash; the other directories come back as the port gives them.
 */
#include "script/system_info.hpp"

namespace vr::script {

AnsiString AddTrailingBackslash(const AnsiString& path) {
  if (path.empty() || path.back() == '\\') return path;
  return path + "\\";
}

AnsiString ExtractFileDrive(const AnsiString& path) {
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    // "\\server\share": up to the separator after the share name.
    size_t server = path.find('\\', 2);
    // "\\srv" has no separator after the server, so it yields no drive.
    if (server == AnsiString::npos || server == 2) return {};
    size_t share = path.find('\\', server + 1);
    // For "\\srv\data\x" the separators are at 5 and 10, so the first ten characters,
    // "\\srv\data", are returned.
    return share == AnsiString::npos ? path : path.substr(0, share);
  }
  return {};
}

AnsiString GetWindowsDir(ISystemInfo& sys) { return sys.WindowsDirectory(); }
AnsiString GetSystemDir(ISystemInfo& sys) { return sys.SystemDirectory(); }

AnsiString GetTempDir(ISystemInfo& sys) {
  AnsiString dir = sys.EnvironmentValue("TMP");
  // A variable that is set but names a missing directory counts as not set.
  if (dir.empty() || !sys.DirectoryExists(dir)) {
    dir = sys.EnvironmentValue("TEMP");
    if (dir.empty() || !sys.DirectoryExists(dir)) dir = sys.WindowsDirectory();
  }
  return AddTrailingBackslash(sys.FullPathName(dir));
}

AnsiString GetCurrentDrive(ISystemInfo& sys) { return ExtractFileDrive(sys.CurrentDirectory()); }
AnsiString GetProgramFilesDir(ISystemInfo& sys) { return sys.WindowsCurrentVersionValue("ProgramFilesDir"); }
AnsiString GetCommonFilesDir(ISystemInfo& sys) { return sys.WindowsCurrentVersionValue("CommonFilesDir"); }
AnsiString GetExeFileVersion(ISystemInfo& sys) { return sys.ExeFileVersion(); }
AnsiString GetTypeModeBuild() { return "Release"; }
AnsiString GetModeBuild() { return "64 Bits"; }

AnsiString GetCommandInterpreter(ISystemInfo& sys) {
  if (sys.IsWindowsNT()) return sys.SystemDirectory() + "\\cmd.exe";
  return sys.WindowsDirectory() + "\\COMMAND.COM";
}

AnsiString GetSystemDrive(ISystemInfo& sys) {
  AnsiString drive;
  if (sys.IsWindowsNT()) drive = sys.EnvironmentValue("SystemDrive");
  // Also reached on NT when the variable is empty; "D:\WINNT" gives "D:".
  if (drive.empty()) drive = ExtractFileDrive(sys.WindowsDirectory());
  if (drive.empty()) drive = "C:";
  return drive;
}

}  // namespace vr::script
