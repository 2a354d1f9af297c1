// Run and shell-execute actions on the real platform: processes, waits that keep
// messages flowing, and failure reports through the real clipboard (Xvfb display).
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "win/support/test_files.hpp"
#include "platform/win/win_error.hpp"
#include "script/actions.hpp"
#include "script/win/action_ports_win.hpp"

using namespace vr;
using namespace vr::script;

using vr::testsupport::ExeFolder;

namespace {

// Returns the clipboard's Unicode text, or an empty string when it holds none. One opener at a
// time can have the clipboard, so opening is tried up to 50 times, 20 ms apart, about a second in
// all.
std::u16string ReadClipboard() {
  std::u16string text;
  for (int i = 0; i < 50 && !OpenClipboard(nullptr); ++i) Sleep(20);
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    if (auto* p = static_cast<const char16_t*>(GlobalLock(h))) {
      // The assignment copies up to the terminating zero, so it has to come before the unlock. The
      // block still belongs to the clipboard and is not freed here.
      text = p;
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  return text;
}

// Puts a known text on the clipboard before an action runs, so that ReadClipboard afterwards shows
// whether the action replaced it.
void WriteClipboard(const std::u16string& text) {
  for (int i = 0; i < 50 && !OpenClipboard(nullptr); ++i) Sleep(20);
  EmptyClipboard();
  // The clipboard wants movable memory and a zero-terminated text: "before" takes (6 + 1) * 2 = 14
  // bytes.
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
  memcpy(GlobalLock(g), text.c_str(), (text.size() + 1) * 2);
  GlobalUnlock(g);
  // On success the system owns the block, which is why there is no GlobalFree.
  SetClipboardData(CF_UNICODETEXT, g);
  CloseClipboard();
}

// Needs no lock: the timer callback runs on the thread that set the timer, the same one that reads
// the count.
int g_ticks = 0;
// Runs when a WM_TIMER message is dispatched, so the count grows only while this thread's messages
// are being processed.
void CALLBACK CountTick(HWND, UINT, UINT_PTR, DWORD) { ++g_ticks; }

// Built anew for each test. The order of the members matters: env is taken from platform, so
// platform must be constructed before it and outlive it.
struct RunActionFixture : ::testing::Test {
  script::win::TWinActionPlatform platform;
  TActionEnvironment env = platform.Environment();
  TVariableList vars;
  TActionRunner runner;
};

}  // namespace

TEST_F(RunActionFixture, MissingProgramLeavesTheReportOnTheClipboardAndRaisesIt) {
  const std::string missing = "C:\\vr_no_such_folder\\vr_missing_program.exe";
  // The code the system gives for this start, for the expected text.
  STARTUPINFOA si{}; si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcess takes a writable command line, hence a non-const string passed through data().
  std::string cmd = "\"" + missing + "\" -x";
  ASSERT_FALSE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  // The error code has to be fetched before another system call can replace it.
  const std::u16string sysText = vr::win::SystemErrorMessage(GetLastError());

  TVRRunAction a(env, &vars);
  a.FileName = missing;
  a.Parameters = "-x";
  // The report as the clipboard should hold it. The exception carries the same text plus one
  // closing line that says it was copied.
  const std::u16string clip = u"\r\nCould not execute run action: " + sysText +
                              u"\r\nAction : Run\r\nFilename: C:\\vr_no_such_folder\\vr_missing_program.exe"
                              u"\r\nParameters: -x\r\n";
  WriteClipboard(u"before");
  try {
    runner.Execute(a);
    FAIL() << "no error";
  } catch (const vr::Exception& e) {
    EXPECT_STREQ(e.ClassName(), "Exception");
    EXPECT_EQ(e.Message(), clip + u"\r\nMessage copied to the clipboard\r\n");
  }
  EXPECT_EQ(ReadClipboard(), clip);

  // With ignoreerrors nothing is raised and the clipboard is left alone.
  WriteClipboard(u"untouched");
  // The same action runs again with only its flags changed, so the different outcome comes from
  // the flag alone.
  a.Flags = afIgnoreErrors;
  EXPECT_NO_THROW(runner.Execute(a));
  EXPECT_EQ(ReadClipboard(), u"untouched");
}

TEST_F(RunActionFixture, MissingDocumentThroughTheShell) {
  TVRShellExecuteAction a(env, &vars);
  a.FileName = "C:\\vr_no_such_folder\\nothing.txt";
  WriteClipboard(u"before");
  try {
    runner.Execute(a);
    FAIL() << "no error";
  } catch (const vr::Exception& e) {
    const std::u16string m = e.Message();
    // rfind with position 0 can match only at the start, so this is a "begins with" check. The
    // system's own text that follows is left unchecked.
    EXPECT_EQ(m.rfind(u"Could not execute shellexecute action: ", 0), 0u);
    EXPECT_NE(m.find(u"\r\nAction : shellexecute\r\nFilename: C:\\vr_no_such_folder\\nothing.txt\r\nParameters: "
                     u"\r\nMessage copied to the clipboard\r\n\r\n"),
              std::u16string::npos);
    // The clipboard text is derived from the message: a line break in front, and the closing
    // notice of 35 characters (31 of text, two line breaks) cut off the end.
    EXPECT_EQ(ReadClipboard(), u"\r\n" + m.substr(0, m.size() - std::u16string(u"Message copied to the clipboard\r\n\r\n").size()));
  }
}

// A double quote that comes through a variable is part of the shell's file name: the
// shell looks for that file (here there is none) and the report is its own, not a
// refusal of the name.
TEST_F(RunActionFixture, AFileNameWithAQuoteGoesToTheShell) {
  auto var = std::make_unique<TVariable>();
  var->Name = u"Doc";
  var->SetValue(u"C:\\vr_no_such_folder\\say \"hi\".txt");
  vars.push_back(std::move(var));
  TVRShellExecuteAction a(env, &vars);
  a.FileName = "%Doc%";
  a.Parameters = "-x";
  try {
    runner.Execute(a);
    FAIL() << "no error";
  } catch (const vr::Exception& e) {
    const std::u16string m = e.Message();
    EXPECT_EQ(m.find(u"cannot include quotes"), std::u16string::npos) << Utf16ToAnsi(m);
    EXPECT_EQ(m.rfind(u"Could not execute shellexecute action: ", 0), 0u) << Utf16ToAnsi(m);
    // The report names the file as the action was given it, %Doc%, and not the value the variable
    // expands to.
    EXPECT_NE(m.find(u"\r\nFilename: %Doc%\r\nParameters: -x\r\n"), std::u16string::npos) << Utf16ToAnsi(m);
  }
}

TEST_F(RunActionFixture, WaitUntilTerminatedKeepsTimersTicking) {
  TVRRunAction a(env, &vars);
  a.FileName = ExeFolder() + "\\vr_sleep_helper.exe";
  a.Parameters = "2000";
  a.Flags = afWaitUntilTerminated;
  g_ticks = 0;
  // Without a window the system picks the timer's id, so the returned value is the one KillTimer
  // needs.
  UINT_PTR timer = SetTimer(nullptr, 0, 100, CountTick);
  const auto t0 = std::chrono::steady_clock::now();
  runner.Execute(a);
  const auto waited = std::chrono::steady_clock::now() - t0;
  KillTimer(nullptr, timer);
  // The helper sleeps 2000 ms; 200 ms are left for timing differences.
  EXPECT_GE(waited, std::chrono::milliseconds(1800));
  EXPECT_GE(g_ticks, 5);  // the timer ran while the action waited

  // Without the flag the action returns at once.
  a.Flags = 0;
  // The helper still sleeps 2000 ms here, so returning in under 1500 ms shows that the action did
  // not wait for it.
  const auto t1 = std::chrono::steady_clock::now();
  runner.Execute(a);
  EXPECT_LT(std::chrono::steady_clock::now() - t1, std::chrono::milliseconds(1500));
}

TEST_F(RunActionFixture, WorkingFolderIsTheProgramsOwnWhenNoneIsGiven) {
  char tmp[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  const std::string out = std::string(tmp) + "vr_cwd_" + std::to_string(GetCurrentProcessId()) + ".txt";
  // Runs the helper with the given working folder and returns the current folder it reports
  // through the file out.
  auto cwdOf = [&](const std::string& workingDir) {
    // Removes the previous answer, so a run that writes nothing gives an empty string and not the
    // result of the run before.
    DeleteFileA(out.c_str());
    TVRRunAction a(env, &vars);
    a.FileName = ExeFolder() + "\\vr_sleep_helper.exe";
    a.Parameters = "cwd \"" + out + "\"";
    a.WorkingDir = workingDir;
    // The file is read right after Execute, so the helper must have ended by then.
    a.Flags = afWaitUntilTerminated;
    runner.Execute(a);
    std::ifstream f(out, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  };
  EXPECT_TRUE(_stricmp(cwdOf("").c_str(), ExeFolder().c_str()) == 0) << cwdOf("");
  std::string t(tmp);
  // The temp path ends with a backslash, which a reported current folder lacks unless it is a
  // root: "C:\Temp\" becomes "C:\Temp", while "C:\" has 3 characters and stays.
  if (t.size() > 3 && t.back() == '\\') t.pop_back();
  EXPECT_TRUE(_stricmp(cwdOf(t).c_str(), t.c_str()) == 0) << cwdOf(t);
  DeleteFileA(out.c_str());
}

// A program named from the root of the current drive ("\\name.exe", no drive) has no folder
// of its own to start in: it inherits the current folder, not the drive's root.
TEST_F(RunActionFixture, AProgramFromTheDrivesRootWithoutADriveInheritsTheCurrentFolder) {
  const std::string pid = std::to_string(GetCurrentProcessId());
  const std::string helper = "vr_root_helper_" + pid + ".exe";
  const std::string work = "C:\\vr_cwd_" + pid;
  const std::string out = work + "\\cwd.txt";
  char before[MAX_PATH];
  ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, before), 0u);
  ASSERT_TRUE(CreateDirectoryA(work.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(CopyFileA((ExeFolder() + "\\vr_sleep_helper.exe").c_str(), ("C:\\" + helper).c_str(), FALSE));
  // The current folder belongs to the whole process. Being on C:, it also makes "\name.exe"
  // resolve to the copy in the root of C:.
  ASSERT_TRUE(SetCurrentDirectoryA(work.c_str()));
  TVRRunAction a(env, &vars);
  a.FileName = "\\" + helper;
  a.Parameters = "cwd \"" + out + "\"";
  a.Flags = afWaitUntilTerminated;
  EXPECT_NO_THROW(runner.Execute(a));
  // Restored before the cleanup, since a folder that is a process's current folder cannot be
  // removed.
  SetCurrentDirectoryA(before);
  std::ifstream f(out, std::ios::binary);
  const std::string cwd((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Closed here so that the file can be deleted below.
  f.close();
  EXPECT_TRUE(_stricmp(cwd.c_str(), work.c_str()) == 0) << cwd;
  DeleteFileA(out.c_str());
  DeleteFileA(("C:\\" + helper).c_str());
  RemoveDirectoryA(work.c_str());
}

TEST_F(RunActionFixture, VariablesAreExpandedAndAQuoteFromAVariableIsRefused) {
  auto v = std::make_unique<TVariable>();
  v->Name = u"Helper";
  v->SetValue(AnsiToUtf16(ExeFolder() + "\\vr_sleep_helper.exe"));
  vars.push_back(std::move(v));
  auto q = std::make_unique<TVariable>();
  q->Name = u"Evil";
  // Placed between quotes on a command line, this value would end the file name early and add text
  // of its own after it.
  q->SetValue(u"x.exe\" & calc.exe \"");
  vars.push_back(std::move(q));

  TVRRunAction ok(env, &vars);
  ok.FileName = "%Helper%";
  ok.Parameters = "10";
  ok.Flags = afWaitUntilTerminated;
  // The helper exits with 7 after its sleep, so a nonzero exit code does not count as a failure of
  // the action.
  EXPECT_NO_THROW(runner.Execute(ok));

  TVRRunAction bad(env, &vars);
  bad.FileName = "%Evil%";
  try {
    runner.Execute(bad);
    FAIL() << "no error";
  } catch (const vr::Exception& e) {
    EXPECT_EQ(Utf16ToUtf8(e.Message()), "Could not execute run action: Parameter \"FileName\" cannot include quotes (\")");
  }
}

TEST_F(RunActionFixture, AClipboardHeldElsewhereStillLetsTheFailureThrough) {
  // Another thread keeps the clipboard open, so the report cannot be put on it.
  HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Written by the holder thread before it sets opened and read here after the wait on that event,
  // which keeps the two accesses in order.
  bool held = false;
  std::thread holder([&] {
    HWND owner = CreateWindowExW(0, L"STATIC", L"clipboard holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                 nullptr);
    for (int i = 0; i < 100 && !(held = OpenClipboard(owner)); ++i) Sleep(20);
    SetEvent(opened);
    // The holder keeps the clipboard until release is set, at most 10 seconds. Closing it and
    // destroying the window must happen on this same thread.
    WaitForSingleObject(release, 10000);
    CloseClipboard();
    DestroyWindow(owner);
  });
  WaitForSingleObject(opened, 10000);
  if (!held) {
    SetEvent(release);
    // FAIL leaves the test, and destroying a thread that was not joined would end the whole
    // program.
    holder.join();
    FAIL() << "the clipboard could not be held";
  }

  TVRRunAction a(env, &vars);
  a.FileName = "C:\\vr_no_such_folder\\vr_missing_program.exe";
  std::u16string raised;
  try {
    runner.Execute(a);
  } catch (const vr::Exception& e) {
    raised = e.Message();
  }
  // Tried while the holder should still have the clipboard, to show that it was held during
  // Execute. The result is checked only after the thread is joined.
  const bool couldOpen = OpenClipboard(nullptr);
  if (couldOpen) CloseClipboard();
  SetEvent(release);
  holder.join();
  EXPECT_FALSE(couldOpen);
  CloseHandle(opened);
  CloseHandle(release);
  // If nothing was raised, the string is still empty and this check fails.
  EXPECT_EQ(raised.rfind(u"\r\nCould not execute run action: ", 0), 0u) << Utf16ToUtf8(raised);
  EXPECT_EQ(raised.find(u"Message copied to the clipboard"), std::u16string::npos);
}
