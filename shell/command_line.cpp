/*
 * Quotes the program and its arguments and joins them with single spaces; backslashes are held
 * back until the next character shows whether to double them.
 */
#include "shell/command_line.hpp"

namespace vr::shell {

std::u16string QuoteArgument(std::u16string_view arg) {
  if (!arg.empty() && arg.find_first_of(u" \t\n\v\"") == std::u16string_view::npos) return std::u16string(arg);
  std::u16string out = u"\"";
  size_t backslashes = 0;
  for (char16_t c : arg) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    // One backslash before a quote becomes three and then the quote: two give the backslash, the
    // third escapes the quote.
    if (c == u'"') out.append(backslashes * 2 + 1, u'\\');
    else out.append(backslashes, u'\\');
    backslashes = 0;
    out.push_back(c);
  }
  // Doubled, so that the closing quote is not read as escaped.
  out.append(backslashes * 2, u'\\');
  out.push_back(u'"');
  return out;
}

std::u16string BuildCommandLine(std::u16string_view program, const std::vector<std::u16string>& args) {
  std::u16string line = QuoteArgument(program);
  for (const auto& a : args) line += u" " + QuoteArgument(a);
  return line;
}

}  // namespace vr::shell
