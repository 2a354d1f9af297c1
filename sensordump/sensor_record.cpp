/*
 * Decodes a fixed-layout little-endian sensor record into a SensorRecord and formats that as text.
 * DecodeSensorRecord checks the size once, and the read helpers rely on it without bounds checks
 * of their own. Counts are kept as stored, even above kMaxValues; AppendLine limits them when the
 * values are printed.
 */
#include "sensordump/sensor_record.hpp"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace vr::sensordump {
namespace {

std::uint16_t ReadU16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::int32_t ReadI32(std::span<const std::uint8_t> b, std::size_t at) {
  // Each byte is widened to unsigned before shifting, as a high byte shifted by 24 could overflow
  // a signed int.
  const std::uint32_t u = static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
                          (static_cast<std::uint32_t>(b[at + 2]) << 16) |
                          (static_cast<std::uint32_t>(b[at + 3]) << 24);
  // Two's complement reinterpretation without relying on implementation-defined conversion.
  return u <= 0x7FFFFFFFu ? static_cast<std::int32_t>(u)
                          : -static_cast<std::int32_t>(~u) - 1;
}

// Reads all kMaxValues slots whatever the record's count says; the last voltage ends at 274 + 32 *
// 4 = 402, the record's size.
void ReadValues(std::span<const std::uint8_t> b, std::size_t at, std::array<std::int32_t, kMaxValues>& out) {
  for (std::size_t i = 0; i < kMaxValues; ++i) out[i] = ReadI32(b, at + i * 4);
}

template <typename T>
void AppendInteger(std::string& out, T value) {
  // Enough for the longest 32-bit value, -2147483648, with 11 characters; to_chars writes no
  // terminator, so end marks the length.
  char buf[16];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, end);
}

// "%.2f" of value / 100.0, always with a '.' whatever the locale.
void AppendHundredths(std::string& out, std::int32_t value) {
  // 4550 becomes 45.50; the longest result, -21474836.48, takes 12 characters.
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value / 100.0, std::chars_format::fixed, 2);
  out.append(buf, end);
}

void AppendLine(std::string& out, const char* caption, std::uint16_t count,
                const std::array<std::int32_t, kMaxValues>& values, bool hundredths) {
  if (count == 0) return;
  // The line break comes before the caption, so a skipped line leaves no blank one;
  // FormatSensorReport ends the last line itself.
  out += '\n';
  out += caption;
  const std::size_t n = std::min<std::size_t>(count, kMaxValues);
  for (std::size_t i = 0; i < n; ++i) {
    out += ' ';
    if (hundredths)
      AppendHundredths(out, values[i]);
    else
      AppendInteger(out, values[i]);
  }
}

}  // namespace

std::optional<SensorRecord> DecodeSensorRecord(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kRecordSize) return std::nullopt;
  SensorRecord r;
  r.version = ReadU16(bytes, kVersionOffset);
  r.flags = ReadU16(bytes, kFlagsOffset);
  r.temperatureCount = ReadU16(bytes, kTemperatureCountOffset);
  r.fanCount = ReadU16(bytes, kFanCountOffset);
  r.voltageCount = ReadU16(bytes, kVoltageCountOffset);
  ReadValues(bytes, kTemperaturesOffset, r.temperatures);
  ReadValues(bytes, kFansOffset, r.fans);
  ReadValues(bytes, kVoltagesOffset, r.voltages);
  return r;
}

std::string FormatSensorReport(const SensorRecord& record) {
  std::string out = "Version: ";
  AppendInteger(out, static_cast<unsigned>(record.version));
  out += "\nFlags: ";
  AppendInteger(out, static_cast<unsigned>(record.flags));
  AppendLine(out, "Temperatures:", record.temperatureCount, record.temperatures, true);
  AppendLine(out, "Fans:", record.fanCount, record.fans, false);
  AppendLine(out, "Voltages:", record.voltageCount, record.voltages, true);
  out += '\n';
  return out;
}

}  // namespace vr::sensordump
