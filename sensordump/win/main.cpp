// sensordump: prints the readings the SpeedFan hardware monitor publishes in its
// named shared-memory section, once, and ends.
//   exit 0: report printed; 1: the section cannot be opened; 2: it cannot be mapped.

#include <windows.h>

#include <cstdio>
#include <cstdint>
#include <span>
#include <string>

#include "sensordump/sensor_record.hpp"

namespace sd = vr::sensordump;

int main() {
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, sd::kSharedMemoryName);
  if (mapping == nullptr) {
    std::fputs(sd::kOpenErrorText, stderr);
    return sd::kExitOpenFailed;
  }
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sd::kRecordSize);
  if (view == nullptr) {
    CloseHandle(mapping);
    std::fputs(sd::kMapErrorText, stderr);
    return sd::kExitMapFailed;
  }
  const auto record =
      sd::DecodeSensorRecord(std::span(static_cast<const std::uint8_t*>(view), sd::kRecordSize));
  const std::string report = sd::FormatSensorReport(*record);
  std::fwrite(report.data(), 1, report.size(), stdout);
  std::fflush(stdout);
  CloseHandle(mapping);
  // The view stays mapped until the process ends.
  return sd::kExitOk;
}
