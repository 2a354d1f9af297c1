/*
 * Prepares and reads files for the tests. Copying a program goes in order: the executable, its
 * host settings, then the DLLs; waiting for lines reads the whole file again at each poll.
 */
#include "win/support/test_files.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "win/support/program_hosts.hpp"
#include "win/support/waiting.hpp"

namespace vr::testsupport {

std::string ExeFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p(path);
  return p.substr(0, p.find_last_of('\\'));
}

std::string ReadFileText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A last line without its "\n" is not counted, so WaitLines does not take a half-written line for
// a whole one.
int CountLines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

bool WaitLines(const std::string& path, int n, DWORD ms) {
  return WaitUntil([&] { return CountLines(ReadFileText(path)) >= n; }, ms);
}

bool CopyProgram(const std::string& exe) {
  const std::string from = ExeFolder();
  if (!CopyFileA((from + "\\Vantorel.exe").c_str(), exe.c_str(), FALSE)) return false;
  // The copy asks hosts on this machine only.
  if (!SetLoopbackHosts(exe)) return false;
  const std::string to = exe.substr(0, exe.find_last_of('\\'));
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((from + "\\*.dll").c_str(), &found);
  // A folder without DLLs is no failure.
  if (h == INVALID_HANDLE_VALUE) return true;
  bool ok = true;
  do {
    // The copy comes before "&& ok", so one failure does not skip the other DLLs.
    ok = CopyFileA((from + "\\" + found.cFileName).c_str(), (to + "\\" + found.cFileName).c_str(), FALSE) && ok;
  } while (FindNextFileA(h, &found));
  FindClose(h);
  return ok;
}

}  // namespace vr::testsupport
