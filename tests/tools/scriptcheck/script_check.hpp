// What scriptcheck does: reads a script with the program's configuration reader
// (settings, then the menus "Menu.Left" and "Menu.Right") and prints the whole
// configuration it built as JSON, or the first parse error as "line N: MESSAGE".
#pragma once

#include <string>
#include <vector>

#include "platform/strings.hpp"

namespace vr::script::check {

struct TCheckOptions {
  // Relative picture paths are taken from here (the script's folder, with a
  // trailing separator). Empty: pictures are not looked for and every load fails.
  AnsiString ProgramFolder;
  // The program arguments COMMANDLINE variables read ("-name=value").
  std::vector<AnsiString> Arguments;
};

// The tool's whole output for a script file's bytes; gives the exit code
// (0 for a good script, 1 for a parse error).
int RunScriptCheck(const std::string& fileBytes, std::string& output, const TCheckOptions& options = {});

}  // namespace vr::script::check
