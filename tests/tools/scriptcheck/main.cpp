// scriptcheck FILE: reads a script file as the program does; prints "OK" and one
// line per section block ("[Name] N", N = its content lines), or
// "line N: MESSAGE" for the first parse error and exits 1.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "script_check.hpp"

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc != 2) {
    std::fprintf(stderr, "usage: scriptcheck FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "scriptcheck: cannot read %s\n", argv[1]);
    return 2;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string out;
  int rc = vr::script::check::RunScriptCheck(bytes, out);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return rc;
}
