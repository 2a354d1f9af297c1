// The command line of a program run: each argument reaches the program unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vr::shell {

// A command line that hands each argument to the program unchanged (the quoting rules of
// the C run-time's argument parser); no command interpreter takes part.
std::u16string QuoteArgument(std::u16string_view arg);
std::u16string BuildCommandLine(std::u16string_view program, const std::vector<std::u16string>& args);

}  // namespace vr::shell
