// What scriptcheck does: reads a script with the passes the configuration reader
// makes (settings sections, action sections, menus with their nested sections) at
// the level of the script's grammar, and lists its section blocks.
#pragma once

#include <string>
#include <vector>

#include "script/syntax.hpp"

namespace vr::script::check {

struct TSectionBlock {
  AnsiString Name;
  int ContentLines = 0;
};

// Raises EParseError for the first fault, as the reader would meet it.
std::vector<TSectionBlock> CheckScript(const std::vector<AnsiString>& lines);

// The tool's whole output for a script file's bytes; gives the exit code.
int RunScriptCheck(const std::string& fileBytes, std::string& output);

}  // namespace vr::script::check
