// Dates and times as the JSON mapping writes and reads them: "yyyy-mm-dd", "hh:nn:ss",
// their combination, and Unix seconds read as local time. The arithmetic is the
// program's date-time type (platform/datetime.hpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/datetime.hpp"

namespace vr::json {

using vr::EncodeDateTime;
using vr::UnixToLocalDateTime;

std::string FormatDate(double value);  // yyyy-mm-dd
std::string FormatTime(double value);  // hh:nn:ss

// Parses a date text: "hh:nn:ss", "yyyy-mm-dd" or "yyyy-mm-ddThh:nn:ss" (the rest ignored);
// "0000-00-00" is 0. Raises EJSONError for any other form.
double ParseDateText(std::string_view text);

}  // namespace vr::json
