// A colour as the per-user settings keep it in text form.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vr::shell {

// "$00" + blue, green, red as two upper-case hexadecimal digits each. Negative colours are
// system colours, resolved through sysColor (which returns 00BBGGRR).
std::u16string ColorToHexText(int32_t color, const std::function<uint32_t(int32_t)>& sysColor = {});

}  // namespace vr::shell
