// Texts made of lists: the names or values of name=value lines joined by ",", and a
// substring counter.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vr::shell {

// The names (or values) of name=value lines, joined by ",".
std::u16string JoinNames(const std::vector<std::u16string>& lines);
std::u16string JoinValues(const std::vector<std::u16string>& lines);

// Occurrences of part in text, overlapping ones included; case-sensitive.
int CountOccurrences(std::u16string_view text, std::u16string_view part);

}  // namespace vr::shell
