/*
 * Fills a byte buffer through chained calls, so a test can state a whole record in one expression.
 * The named setters all end in U16 or I32, which do the byte order and bounds checks. Later writes
 * replace earlier ones, so the order of calls matters where two setters touch the same count.
 */
#pragma once
// Builds SpeedFan records byte by byte, as the hardware monitor writes them:
// little-endian fields at their offsets. Used by the native and the Wine tests.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "sensordump/sensor_record.hpp"

namespace vr::sensordump::testing {

class RecordBuilder {
 public:
  // Other sizes give short or overlong input; a nonzero filler exposes reads of unset bytes.
  explicit RecordBuilder(std::size_t size = kRecordSize, std::uint8_t filler = 0) : bytes_(size, filler) {}

  RecordBuilder& U16(std::size_t at, std::uint16_t v) {
    // at() throws on a write past the buffer.
    bytes_.at(at) = static_cast<std::uint8_t>(v);
    bytes_.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
    return *this;
  }
  RecordBuilder& I32(std::size_t at, std::int32_t v) {
    // Shifting the unsigned form gives two's complement bytes: -2 becomes FE FF FF FF.
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes_.at(at + i) = static_cast<std::uint8_t>(u >> (8 * i));
    return *this;
  }
  RecordBuilder& Version(std::uint16_t v) { return U16(kVersionOffset, v); }
  RecordBuilder& Flags(std::uint16_t v) { return U16(kFlagsOffset, v); }
  // Call this after the value setters, which overwrite the counts.
  RecordBuilder& Counts(std::uint16_t temps, std::uint16_t fans, std::uint16_t volts) {
    return U16(kTemperatureCountOffset, temps).U16(kFanCountOffset, fans).U16(kVoltageCountOffset, volts);
  }
  // Writes the values and sets the count to their number.
  RecordBuilder& Temperatures(std::initializer_list<std::int32_t> v) {
    return Values(kTemperaturesOffset, v).U16(kTemperatureCountOffset, static_cast<std::uint16_t>(v.size()));
  }
  RecordBuilder& Fans(std::initializer_list<std::int32_t> v) {
    return Values(kFansOffset, v).U16(kFanCountOffset, static_cast<std::uint16_t>(v.size()));
  }
  RecordBuilder& Voltages(std::initializer_list<std::int32_t> v) {
    return Values(kVoltagesOffset, v).U16(kVoltageCountOffset, static_cast<std::uint16_t>(v.size()));
  }
  RecordBuilder& Values(std::size_t at, std::initializer_list<std::int32_t> v) {
    std::size_t i = 0;
    for (std::int32_t x : v) I32(at + 4 * i++, x);
    return *this;
  }

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace vr::sensordump::testing
