// The built-in sources' system port for native tests: a table of values.
#pragma once

#include <map>
#include <set>
#include <string>

#include "script/system_info.hpp"

namespace vr::fakes {

// Answers every query from public fields that a test fills in beforehand, so nothing is read from
// the real machine. Names and directories are matched exactly, case included, and a name missing
// from either table yields an empty string, the same as a stored empty value.
class FakeSystemInfo : public vr::script::ISystemInfo {
 public:
  std::string WindowsDir = "C:\\WINDOWS";
  std::string SystemDir = "C:\\WINDOWS\\system32";
  std::map<std::string, std::string> Env;
  std::set<std::string> Dirs;
  std::string CurrentDir = "C:\\work";
  std::map<std::string, std::string> CurrentVersion;
  std::string Version;
  bool NT = true;

  std::string WindowsDirectory() override { return WindowsDir; }
  std::string SystemDirectory() override { return SystemDir; }
  std::string EnvironmentValue(const std::string& name) override {
    auto it = Env.find(name);
    return it == Env.end() ? std::string() : it->second;
  }
  bool DirectoryExists(const std::string& path) override { return Dirs.count(path) > 0; }
  // Resolves a relative path against CurrentDir, as the system would.
  std::string FullPathName(const std::string& path) override {
    // The length test must come first, since path[1] is read next. Drive and UNC paths return
    // unchanged; "sub\a.txt" becomes "C:\work\sub\a.txt" with the default CurrentDir, and ".."
    // parts stay as written.
    if (path.size() >= 2 && (path[1] == ':' || (path[0] == '\\' && path[1] == '\\'))) return path;
    return CurrentDir + "\\" + path;
  }
  std::string CurrentDirectory() override { return CurrentDir; }
  std::string WindowsCurrentVersionValue(const std::string& name) override {
    auto it = CurrentVersion.find(name);
    return it == CurrentVersion.end() ? std::string() : it->second;
  }
  std::string ExeFileVersion() override { return Version; }
  bool IsWindowsNT() override { return NT; }
};

}  // namespace vr::fakes
