// scriptcheck FILE [ARG...]: reads a script file as the program does and prints the
// configuration it builds as JSON, or "line N: MESSAGE" for the first parse error
// (exit code 1). Picture files are looked for beside the script; ARGs are the
// program arguments that COMMANDLINE variables read ("-name=value").
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "script_check.hpp"

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc < 2) {
    std::fprintf(stderr, "usage: scriptcheck FILE [ARG...]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "scriptcheck: cannot read %s\n", argv[1]);
    return 2;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  vr::script::check::TCheckOptions options;
  const std::string file = argv[1];
  const size_t sep = file.find_last_of("/\\");
  options.ProgramFolder = sep == std::string::npos ? std::string("./") : file.substr(0, sep + 1);
  for (int i = 2; i < argc; ++i) options.Arguments.push_back(argv[i]);
  std::string out;
  int rc = vr::script::check::RunScriptCheck(bytes, out, options);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return rc;
}
