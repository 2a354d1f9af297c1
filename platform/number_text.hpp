// Numbers in text form as the program reads and writes them in its data formats: strict
// conversions that raise EConvertError ("'x' is not a valid integer value"), and the
// general floating-point form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vr {

// Raises EConvertError "'text' is not a valid <what>".
[[noreturn]] void ThrowConvertError(std::string_view text, const char* what);

// As TryStrToInt/TryStrToInt64, raising EConvertError for anything they refuse.
int32_t StrToInt(std::string_view s);
int64_t StrToInt64(std::string_view s);
// Decimal digits with an optional "+".
uint64_t StrToUInt64(std::string_view s);
// A decimal floating-point number with an optional "+"; a value out of range reads as 0.
double StrToFloat(std::string_view s);

// General format with 15 significant digits, "E" without "+" or leading zeros; "NAN",
// "INF", "-INF".
std::string FormatFloat(double v);

// True for one or more decimal digits and nothing else.
bool AllDigits(std::string_view s);

}  // namespace vr
