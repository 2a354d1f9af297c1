#pragma once
#include <cstdint>
#include <string>

namespace vr::win {

// The system's text for an error code (FormatMessage), without the trailing line break.
std::u16string SystemErrorMessage(uint32_t code);

}  // namespace vr::win
