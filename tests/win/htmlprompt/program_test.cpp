// Vantorel.exe with a prompt variable and an HTML window in its start-up actions,
// driven from outside: Escape in the prompt reloads the configuration and runs the
// start-up actions again (the prompt comes back), OK lets the run action go on with
// the text typed, and clicks on the page's links run a group, lead to a second page on
// this computer whose link runs the group too, and close the window.
// The page is shown by the program's own rich edit view (Wine has no browser engine).
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "win/support/program_hosts.hpp"
#include "win/support/screenshots.hpp"
#include "win/support/test_files.hpp"
#include "win/support/waiting.hpp"
#include "win/testservice/program_start_wait.hpp"

using namespace vr::testsupport;

namespace {

void ClickAt(HWND view, int x, int y) {
  POINT p{x, y};
  ClientToScreen(view, &p);
  SetCursorPos(p.x, p.y);
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, in, sizeof(INPUT));
}

}  // namespace

TEST(HtmlPromptProgram, PromptCancelReloadsOkRunsOnLinksRunAndClose) {
  char tmp[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  const std::string id = "hp" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount());
  const std::string dir = std::string(tmp) + "vr_" + id;
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string exe = dir + "\\Vantorel.exe";
  ASSERT_TRUE(vr::testsupport::CopyProgram(exe));
  const std::string starts = dir + "\\starts.txt", out = dir + "\\out.txt", marks = dir + "\\marks.txt";
  {
    std::ofstream page(dir + "\\page.html", std::ios::binary);
    page << "<html><head><title>E2E page</title></head><body>"
         << "<a href=\"action:mark\">Mark it</a><br><a href=\"second.html\">Next page</a></body></html>";
    std::ofstream second(dir + "\\second.html", std::ios::binary);
    second << "<html><head><title>E2E second page</title></head><body>"
           << "<a href=\"action:mark\">Mark again</a><br><a href=\"close:\">Close it</a></body></html>";
    std::ofstream ini(dir + "\\Vantorel.ini", std::ios::binary);
    ini << "[Variables]\r\n"
        << "Type: prompt; Name: NC; PromptCaption: E2E prompt; PromptText: Your name#13please; DefaultValue: guest\r\n"
        << "[Config]\r\nID=" << id << "\r\nHtmlActions=Mark\r\n"
        << "TrayIconAllRunning=0\r\nTrayIconSomeRunning=0\r\nTrayIconNoneRunning=0\r\n"
        << "[StartupAction]\r\n"
        << "Action: htmlwindow; Src: " << dir << "\\page.html; Header: E2E header; Height: 120; Left: 20; Top: 20\r\n"
        << "Action: run; FileName: %Cmd%; Parameters: /c echo start>>" << starts
        << "; ShowCmd: hidden; Flags: waituntilterminated\r\n"
        << "Action: run; FileName: %Cmd%; Parameters: /c echo %NC%>>" << out
        << "; ShowCmd: hidden; Flags: waituntilterminated\r\n"
        << "[Mark]\r\n"
        << "Action: run; FileName: %Cmd%; Parameters: /c echo mark>>" << marks
        << "; ShowCmd: hidden; Flags: waituntilterminated\r\n";
  }
  PROCESS_INFORMATION pi{};
  std::string why;
  ASSERT_TRUE(StartProgram(exe, "ModeQuiet", pi, &why)) << why;

  HWND prompt = WaitWindow("#32770", "E2E prompt");
  ASSERT_NE(prompt, nullptr) << "no prompt";
  EXPECT_NE(FindWindowA("THtmlWindow", "E2E page"), nullptr);
  EXPECT_EQ(CountLines(ReadFileText(starts)), 1);
  Screenshot("e2e_prompt");

  // Escape: the configuration is read anew, the start-up actions run again, and ask again.
  HWND edit = GetDlgItem(prompt, 1002);
  PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_TRUE(WaitLines(starts, 2)) << "the start-up actions did not run again";
  HWND again = WaitWindow("#32770", "E2E prompt");
  ASSERT_NE(again, nullptr) << "no second prompt";
  EXPECT_EQ(ReadFileText(out), "");

  // OK with a name: the run action goes on with it.
  edit = GetDlgItem(again, 1002);
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Bob"));
  PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_TRUE(WaitLines(out, 1));
  EXPECT_EQ(ReadFileText(out).substr(0, 3), "Bob");
  EXPECT_EQ(CountLines(ReadFileText(starts)), 2);

  // The start holds (without handling input) until its splash goes; the page is
  // clicked once the message loop runs.
  EXPECT_TRUE(WaitStartEnded(pi.dwProcessId)) << "the start did not end";

  // The cancelled prompt was a silent abort: no error box. An error box would have
  // come up during the start, which has ended, and its message loop has answered.
  DWORD_PTR answer = 0;
  HWND mainWindow = FindWindowA(nullptr, ("Vantorel[" + id + "]").c_str());
  ASSERT_NE(mainWindow, nullptr);
  EXPECT_NE(SendMessageTimeoutW(mainWindow, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &answer), 0) << "the program does not answer";
  EXPECT_EQ(FindWindowA("#32770", ""), nullptr) << "an error box came up";
  EXPECT_EQ(FindWindowA("#32770", "Vantorel"), nullptr) << "an error box came up";

  // The page's first line runs the group, the second leads to the second page (on this
  // computer), whose first line runs the group too and whose second closes the window.
  HWND html = WaitWindow("THtmlWindow", "E2E page");
  ASSERT_NE(html, nullptr);
  HWND view = GetDlgItem(html, 1101);
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(view) != FALSE; })) << "the page view is not shown";
  ClickAt(view, 12, 6);
  EXPECT_TRUE(WaitLines(marks, 1, 8000)) << "the link's group did not run";
  Screenshot("e2e_page");
  ClickAt(view, 12, 6 + 16);  // second line
  EXPECT_TRUE(WaitUntil([&] { return FindWindowA("THtmlWindow", "E2E second page") == html; }, 5000))
      << "the link did not lead to the second page";
  ClickAt(view, 12, 6);
  EXPECT_TRUE(WaitLines(marks, 2, 8000)) << "the second page's link did not run the group";
  Screenshot("e2e_second_page");
  ClickAt(view, 12, 6 + 16);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(html); }, 5000)) << "close: did not close the window";

  // The program ends through its main window.
  HWND main = FindWindowA(nullptr, ("Vantorel[" + id + "]").c_str());
  ASSERT_NE(main, nullptr);
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 15000), WAIT_OBJECT_0);
  if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 9);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  for (const char* f : {"starts.txt", "out.txt", "marks.txt", "page.html", "second.html", "Vantorel.ini",
                        "Vantorel.exe"})
    DeleteFileA((dir + "\\" + f).c_str());
  RemoveDirectoryA(dir.c_str());
}
