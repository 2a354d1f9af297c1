// The built-in value sources over the real system (Wine's Windows folder,
// environment and registry).
#include <gtest/gtest.h>

#include <windows.h>

#include "script/system_info.hpp"
#include "script/variables.hpp"
#include "script/win/system_info_win.hpp"

using namespace vr::script;

TEST(WinSystemInfo, SourcesAgreeWithTheSystem) {
  win::TWinSystemInfo sys;
  char buf[MAX_PATH];
  GetWindowsDirectoryA(buf, MAX_PATH);
  EXPECT_EQ(GetWindowsDir(sys), buf);
  GetSystemDirectoryA(buf, MAX_PATH);
  EXPECT_EQ(GetSystemDir(sys), buf);
  EXPECT_EQ(GetCommandInterpreter(sys), std::string(buf) + "\\cmd.exe");

  const std::string temp = GetTempDir(sys);
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '\\');
  EXPECT_TRUE(sys.DirectoryExists(temp));

  EXPECT_EQ(GetSystemDrive(sys), "C:");
  EXPECT_FALSE(GetProgramFilesDir(sys).empty());
  EXPECT_FALSE(GetCommonFilesDir(sys).empty());
  EXPECT_EQ(GetCurrentDrive(sys).size(), 2u);  // a drive letter and a colon
  EXPECT_EQ(sys.WindowsCurrentVersionValue("NoSuchValueHere"), "");
}

TEST(WinSystemInfo, EnvironmentValuesLongerThanTheFirstBuffer) {
  win::TWinSystemInfo sys;
  const std::string longValue(1000, 'x');
  SetEnvironmentVariableA("VR_SCRIPT_TEST_LONG", longValue.c_str());
  EXPECT_EQ(sys.EnvironmentValue("VR_SCRIPT_TEST_LONG"), longValue);
  SetEnvironmentVariableA("VR_SCRIPT_TEST_SHORT", "abc");
  EXPECT_EQ(sys.EnvironmentValue("VR_SCRIPT_TEST_SHORT"), "abc");
  EXPECT_EQ(sys.EnvironmentValue("VR_SCRIPT_TEST_UNSET_NAME"), "");

  // TMP naming a folder that does not exist falls back to TEMP.
  char old[MAX_PATH] = {};
  GetEnvironmentVariableA("TMP", old, MAX_PATH);
  SetEnvironmentVariableA("TMP", "C:\\no\\such\\folder");
  const std::string temp = GetTempDir(sys);
  SetEnvironmentVariableA("TMP", old[0] ? old : nullptr);
  EXPECT_NE(temp, "C:\\no\\such\\folder\\");
  EXPECT_TRUE(sys.DirectoryExists(temp));
}

TEST(WinSystemInfo, ProgramArgumentsAndCommandLineValues) {
  // The test runner's own arguments: none beyond gtest's, so the default comes back.
  const auto args = win::ProgramArguments();
  EXPECT_EQ(GetCommandLineValue("-vr-no-such-switch=", "dflt", args), "dflt");
}
