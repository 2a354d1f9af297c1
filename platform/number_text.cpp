/*
 * Parses complete texts as numbers, with ThrowConvertError as the shared exit on failure, and
 * formats doubles. The signed conversions rest on TryStrToInt and TryStrToInt64, so they also take
 * surrounding blanks and hex; the unsigned and floating ones call from_chars directly and take
 * neither.
 */
#include "platform/number_text.hpp"

#include <charconv>
#include <cmath>

#include "platform/exceptions.hpp"
#include "platform/strings.hpp"

namespace vr {

void ThrowConvertError(std::string_view text, const char* what) {
  throw EConvertError("'" + std::string(text) + "' is not a valid " + what);
}

int32_t StrToInt(std::string_view s) {
  int32_t v = 0;
  if (!TryStrToInt(s, v)) ThrowConvertError(s, "integer value");
  return v;
}

int64_t StrToInt64(std::string_view s) {
  int64_t v = 0;
  if (!TryStrToInt64(s, v)) ThrowConvertError(s, "integer value");
  return v;
}

uint64_t StrToUInt64(std::string_view s) {
  std::string_view d = s;
  if (!d.empty() && d[0] == '+') d.remove_prefix(1);
  uint64_t v = 0;
  // For an unsigned type from_chars reads no minus sign, so "-5" fails; comparing p with the end
  // refuses "12a".
  auto [p, ec] = std::from_chars(d.data(), d.data() + d.size(), v);
  if (d.empty() || ec != std::errc() || p != d.data() + d.size()) ThrowConvertError(s, "integer value");
  return v;
}

double StrToFloat(std::string_view s) {
  std::string_view d = s;
  if (!d.empty() && d[0] == '+') d.remove_prefix(1);
  double v = 0;
  auto [p, ec] = std::from_chars(d.data(), d.data() + d.size(), v);
  // A range error is let through: from_chars then leaves v at 0, so "1e999" returns 0.
  if (d.empty() || ec == std::errc::invalid_argument || p != d.data() + d.size())
    ThrowConvertError(s, "floating point value");
  return v;
}

// General format with 15 significant digits, "E" without "+" or leading zeros.
std::string FormatFloat(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  char buf[64];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  std::string s(buf, p);
  auto e = s.find('e');
  if (e == std::string::npos) return s;
  std::string mant = s.substr(0, e), exp = s.substr(e + 1);
  bool neg = !exp.empty() && exp[0] == '-';
  // The sign goes first so that the zeros behind it can be stripped: "1e-05" becomes "1E-5" and
  // "1e+20" becomes "1E20".
  if (!exp.empty() && (exp[0] == '-' || exp[0] == '+')) exp.erase(0, 1);
  while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
  return mant + "E" + (neg ? "-" : "") + exp;
}

// Length is not limited, so true does not mean the number fits an integer type.
bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace vr
