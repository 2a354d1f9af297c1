// libFuzzer target: the script's lexical layer on arbitrary file bytes, through the
// same passes scriptcheck makes, plus the line grammars on every line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/syntax.hpp"
#include "script_check.hpp"

using namespace vr::script;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string out;
  check::RunScriptCheck(bytes, out);

  // Each line goes through the grammar its form asks for: parameters where it has a ":",
  // a directive where it has a "=". A line of neither form would only take each grammar's
  // first error again, an exception per line, which made long inputs slow to run.
  TScriptScanner s;
  for (const auto& line : LoadScriptLines(bytes)) {
    const bool parameters = line.find(':') != std::string::npos;
    const bool directive = line.find('=') != std::string::npos;
    if (parameters) {
      try {
        TParamPairs pairs = s.ParseParameters(line);
        TSeenFlags seen;
        for (const auto& p : pairs) {
          if (p.Name.empty()) break;
          s.FindParameter(p, MenuItemParams, seen);
        }
      } catch (const EParseError&) {
      }
    }
    vr::AnsiString name, value;
    if (directive && SplitDirective(line, name, value)) {
      try {
        s.FindDirective(name, MenuSectionDirectives, s.MenuDirectiveLines);
      } catch (const EParseError&) {
      }
      vr::AnsiString words = value;
      while (NextWordIndex(words, ActionFlagWords) != WordListEnd) {
      }
    }
  }
  return 0;
}
