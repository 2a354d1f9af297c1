/*
 * Cuts name=value lines at their first equals sign to join one side of each with commas, and
 * counts how often one text occurs in another.
 */
#include "shell/name_value_lists.hpp"

namespace vr::shell {

namespace {

std::u16string JoinPart(const std::vector<std::u16string>& lines, bool names) {
  std::u16string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += u",";
    size_t eq = lines[i].find(u'=');
    // A line without an equals sign is all name. Among the values it leaves an empty place: a=1,
    // b, c=3 gives "1,,3".
    if (names) out += eq == std::u16string::npos ? lines[i] : lines[i].substr(0, eq);
    else if (eq != std::u16string::npos) out += lines[i].substr(eq + 1);
  }
  return out;
}

}  // namespace

std::u16string JoinNames(const std::vector<std::u16string>& lines) { return JoinPart(lines, true); }
std::u16string JoinValues(const std::vector<std::u16string>& lines) { return JoinPart(lines, false); }

int CountOccurrences(std::u16string_view text, std::u16string_view part) {
  if (part.empty()) return 0;
  int n = 0;
  size_t from = 0;
  while (true) {
    size_t p = text.find(part, from);
    if (p == std::u16string_view::npos) return n;
    ++n;
    // Moves one character on, not past the match, so "aa" in "aaa" counts 2.
    from = p + 1;
  }
}

}  // namespace vr::shell
