#pragma once
// The SpeedFan shared-memory record and the report sensordump prints from it.
// Portable: no Windows headers; the record is decoded from raw bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vr::sensordump {

// Name of the section the hardware monitor publishes.
inline constexpr char kSharedMemoryName[] = "SFSharedMemory_ALM";

// Byte layout of the record: little-endian, no padding.
inline constexpr std::size_t kVersionOffset = 0;
inline constexpr std::size_t kFlagsOffset = 2;
inline constexpr std::size_t kTemperatureCountOffset = 12;
inline constexpr std::size_t kFanCountOffset = 14;
inline constexpr std::size_t kVoltageCountOffset = 16;
inline constexpr std::size_t kTemperaturesOffset = 18;
inline constexpr std::size_t kFansOffset = 146;
inline constexpr std::size_t kVoltagesOffset = 274;
inline constexpr std::size_t kMaxValues = 32;
inline constexpr std::size_t kRecordSize = kVoltagesOffset + kMaxValues * 4;  // 402

static_assert(kRecordSize == 402);

struct SensorRecord {
  std::uint16_t version = 0;
  std::uint16_t flags = 0;
  std::uint16_t temperatureCount = 0;
  std::uint16_t fanCount = 0;
  std::uint16_t voltageCount = 0;
  std::array<std::int32_t, kMaxValues> temperatures{};  // hundredths of a degree
  std::array<std::int32_t, kMaxValues> fans{};          // revolutions per minute
  std::array<std::int32_t, kMaxValues> voltages{};      // hundredths of a volt
};

// Decodes the record from the first kRecordSize bytes of `bytes`; bytes past the
// record are ignored. Empty when fewer than kRecordSize bytes are given.
std::optional<SensorRecord> DecodeSensorRecord(std::span<const std::uint8_t> bytes);

// The report, with "\n" line ends, independent of the process's locale:
//   Version: <v>
//   Flags: <f>
//   Temperatures: <t/100 with two decimals> ...   (only when the count is not 0)
//   Fans: <n> ...                                 (only when the count is not 0)
//   Voltages: <v/100 with two decimals> ...       (only when the count is not 0)
// At most kMaxValues values per line, whatever the count says.
std::string FormatSensorReport(const SensorRecord& record);

// Process exit codes and error texts of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitOpenFailed = 1;
inline constexpr int kExitMapFailed = 2;
inline constexpr char kOpenErrorText[] = "SpeedFan OpenFileMapping Error.\n";
inline constexpr char kMapErrorText[] = "SpeedFan MapViewOfFile Error.\n";

}  // namespace vr::sensordump
