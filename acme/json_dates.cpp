#include "acme/json_dates.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "acme/json.hpp"
#include "platform/number_text.hpp"

namespace vr::json {

// A date-time is written as the date of its whole days and the time of its fraction; a time
// within half a millisecond of midnight stays 23:59:59 of its own day.
std::string FormatDate(double value) {
  int y, m, d;
  DecodeDate(std::trunc(value), y, m, d);
  char b[32];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", y, m, d);
  return b;
}

std::string FormatTime(double value) {
  constexpr double kLastMillisecond = 86399999.0 / 86400000.0;
  int h, n, s, ms;
  DecodeTime(std::min(std::fabs(value - std::trunc(value)), kLastMillisecond), h, n, s, ms);
  char b[32];
  std::snprintf(b, sizeof b, "%02d:%02d:%02d", h, n, s);
  return b;
}

double ParseDateText(std::string_view text) {
  const std::string t(text);
  auto num = [&](size_t pos, size_t len) {
    std::string_view f(t.data() + pos, len);
    if (!AllDigits(f)) throw EJSONError("Invalid date " + t);
    return StrToInt(f);
  };
  if (t.size() == 8 && t[2] == ':' && t[5] == ':') return EncodeTime(num(0, 2), num(3, 2), num(6, 2), 0);
  if (t.size() < 10 || t[4] != '-' || t[7] != '-') throw EJSONError("Invalid date " + t);
  int y = num(0, 4), m = num(5, 2), d = num(8, 2);
  double result = (y == 0 && m == 0 && d == 0) ? 0.0 : EncodeDate(y, m, d);
  if (t.size() > 10) {
    if (!(t.size() > 18 && (t[10] == 'T' || t[10] == ' ') && t[13] == ':' && t[16] == ':'))
      throw EJSONError("Invalid date/time " + t);
    const int h = num(11, 2), n = num(14, 2), s = num(17, 2);
    result = result == 0.0 ? EncodeTime(h, n, s, 0) : EncodeDateTime(y, m, d, h, n, s);
  }
  return result;
}

}  // namespace vr::json
