#include "win/support/test_files.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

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

int CountLines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

bool WaitLines(const std::string& path, int n, DWORD ms) {
  return WaitUntil([&] { return CountLines(ReadFileText(path)) >= n; }, ms);
}

}  // namespace vr::testsupport
