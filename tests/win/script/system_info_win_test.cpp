// The built-in value sources over the real system (Wine's Windows folder,
// environment and registry).
#include <gtest/gtest.h>

#include <windows.h>

#include "script/system_info.hpp"
#include "script/variables.hpp"
#include "script/win/system_info_win.hpp"

using namespace vr::script;

// Compares the value sources with what the system calls return directly, and where there is no
// direct counterpart checks the form of the value, such as a closing backslash or a length.
TEST(WinSystemInfo, SourcesAgreeWithTheSystem) {
  win::TWinSystemInfo sys;
  char buf[MAX_PATH];
  GetWindowsDirectoryA(buf, MAX_PATH);
  EXPECT_EQ(GetWindowsDir(sys), buf);
  GetSystemDirectoryA(buf, MAX_PATH);
  EXPECT_EQ(GetSystemDir(sys), buf);
  // buf now holds the system folder, no longer the Windows folder, so the interpreter is expected
  // in the former.
  EXPECT_EQ(GetCommandInterpreter(sys), std::string(buf) + "\\cmd.exe");

  const std::string temp = GetTempDir(sys);
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '\\');
  EXPECT_TRUE(sys.DirectoryExists(temp));

  EXPECT_EQ(GetSystemDrive(sys), "C:");
  EXPECT_FALSE(GetProgramFilesDir(sys).empty());
  EXPECT_FALSE(GetCommonFilesDir(sys).empty());
  EXPECT_EQ(GetCurrentDrive(sys).size(), 2u);  // a drive letter and a colon
  // A missing registry value reads as an empty string, not as an error.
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
  // Put back before the checks. A null value removes the variable, so a TMP that was unset becomes
  // unset again.
  SetEnvironmentVariableA("TMP", old[0] ? old : nullptr);
  EXPECT_NE(temp, "C:\\no\\such\\folder\\");
  EXPECT_TRUE(sys.DirectoryExists(temp));
}

// Runs in a child started by the test below, with arguments of its own.
TEST(WinSystemInfo, ArgumentsChild) {
  // With no buffer the call returns the size needed, or 0 for an unset variable, so an ordinary
  // run skips this test.
  if (GetEnvironmentVariableA("VR_SCRIPT_ARGS_CHILD", nullptr, 0) == 0) GTEST_SKIP() << "started by the test below";
  const auto args = win::ProgramArguments();
  // The parent passes -ID=main, so the name is matched without regard to case.
  EXPECT_EQ(GetCommandLineValue("-id=", "dflt", args), "main");
  EXPECT_EQ(GetCommandLineValue("-scriptfile=", "", args), "C:\\a b.ini");
  // An argument present with nothing after the equals sign gives an empty value; the default is
  // for absent ones.
  EXPECT_EQ(GetCommandLineValue("-port=", "80", args), "");
  EXPECT_EQ(GetCommandLineValue("-quit=", "none", args), "none");
}

TEST(WinSystemInfo, ProgramArgumentsAsTheProgramReceivesThem) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  // The filter limits the child to ArgumentsChild; otherwise it would run this test too and start
  // further children. The quotes keep the path with a space as one argument.
  std::string cmd = std::string("\"") + self +
                    "\" --gtest_filter=WinSystemInfo.ArgumentsChild -ID=main \"-scriptfile=C:\\a b.ini\" -port= ModeQuiet";
  SetEnvironmentVariableA("VR_SCRIPT_ARGS_CHILD", "1");
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  // The child received its own copy of the environment at its start, so clearing the variable here
  // does not affect it.
  SetEnvironmentVariableA("VR_SCRIPT_ARGS_CHILD", nullptr);
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
  // Starts as a failure, so a code that could not be fetched does not pass for success.
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(code, 0u);

  // This test program carries no version information.
  win::TWinSystemInfo sys;
  EXPECT_EQ(GetExeFileVersion(sys), "");
}
