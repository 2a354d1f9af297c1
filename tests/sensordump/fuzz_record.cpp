// Fuzzes the record decoder and the report with arbitrary shared-memory contents.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "sensordump/sensor_record.hpp"

using namespace vr::sensordump;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto record = DecodeSensorRecord(std::span(data, size));
  if (size < kRecordSize) {
    if (record) std::abort();
    return 0;
  }
  if (!record) std::abort();
  const std::string report = FormatSensorReport(*record);
  // Version, flags and at most three value lines, each with at most 32 values.
  std::size_t lines = 0, blanks = 0;
  for (char c : report) {
    if (c == '\n') ++lines;
    if (c == ' ') ++blanks;
  }
  if (report.rfind("Version: ", 0) != 0 || report.back() != '\n' || lines < 2 || lines > 5 ||
      blanks > 2 + 3 * kMaxValues)
    std::abort();
  return 0;
}
