// The built-in value sources behind the program's built-in variables, and the
// small system port they read from.
#pragma once

#include <string>

#include "platform/strings.hpp"

namespace vr::script {

using vr::AnsiString;

// What the built-in sources need from the system. Every text is 8-bit; a value
// that cannot be read comes back empty.
class ISystemInfo {
 public:
  virtual ~ISystemInfo() = default;
  virtual AnsiString WindowsDirectory() = 0;              // GetWindowsDirectoryA
  virtual AnsiString SystemDirectory() = 0;               // GetSystemDirectoryA
  virtual AnsiString EnvironmentValue(const AnsiString& name) = 0;  // empty when not set
  virtual bool DirectoryExists(const AnsiString& path) = 0;
  virtual AnsiString FullPathName(const AnsiString& path) = 0;      // GetFullPathNameA; the input on failure
  virtual AnsiString CurrentDirectory() = 0;
  // A value of HKEY_LOCAL_MACHINE "Software\Microsoft\Windows\CurrentVersion"
  // (REG_SZ or REG_EXPAND_SZ, as stored); empty when it cannot be read.
  virtual AnsiString WindowsCurrentVersionValue(const AnsiString& valueName) = 0;
  virtual AnsiString ExeFileVersion() = 0;  // FileVersion of the program's own executable
  virtual bool IsWindowsNT() = 0;
};

// "\" added to a non-empty path that does not end with one.
AnsiString AddTrailingBackslash(const AnsiString& path);
// The drive part of a path: "C:" or "\\server\share"; empty for anything else.
AnsiString ExtractFileDrive(const AnsiString& path);

AnsiString GetWindowsDir(ISystemInfo& sys);
AnsiString GetSystemDir(ISystemInfo& sys);
AnsiString GetTempDir(ISystemInfo& sys);
AnsiString GetCurrentDrive(ISystemInfo& sys);
AnsiString GetProgramFilesDir(ISystemInfo& sys);
AnsiString GetCommonFilesDir(ISystemInfo& sys);
AnsiString GetExeFileVersion(ISystemInfo& sys);
AnsiString GetTypeModeBuild();
AnsiString GetModeBuild();
AnsiString GetCommandInterpreter(ISystemInfo& sys);
AnsiString GetSystemDrive(ISystemInfo& sys);

}  // namespace vr::script
