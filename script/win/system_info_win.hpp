// The system port of the built-in value sources, over Win32 (ANSI calls).
#pragma once

#include <vector>

#include "script/system_info.hpp"

namespace vr::script::win {

class TWinSystemInfo : public ISystemInfo {
 public:
  AnsiString WindowsDirectory() override;
  AnsiString SystemDirectory() override;
  AnsiString EnvironmentValue(const AnsiString& name) override;
  bool DirectoryExists(const AnsiString& path) override;
  AnsiString FullPathName(const AnsiString& path) override;
  AnsiString CurrentDirectory() override;
  AnsiString WindowsCurrentVersionValue(const AnsiString& valueName) override;
  AnsiString ExeFileVersion() override;
  bool IsWindowsNT() override;
};

// The program's command-line arguments without the program name, 8-bit.
std::vector<AnsiString> ProgramArguments();

}  // namespace vr::script::win
