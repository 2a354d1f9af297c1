// What the configuration reader needs from the world besides the script: the
// registry values that REGISTRY variables read, the tray icon and the service timer
// of the main form.
#pragma once

#include <cstdint>

#include "barmenu/graphics.hpp"
#include "platform/strings.hpp"

namespace vr::script {

using vr::AnsiString;

enum class TRegistryRoot : uint8_t { HKCR, HKCU, HKLM, HKU, HKCC };

// The kind of data a registry value holds, as the reader tells them apart.
enum class TRegistryDataKind : uint8_t { rdString, rdExpandString, rdInteger, rdBinary, rdUnknown };

struct TRegistryData {
  TRegistryDataKind Kind = TRegistryDataKind::rdUnknown;
  AnsiString Text;      // rdString, rdExpandString: as stored, not expanded
  int32_t Integer = 0;  // rdInteger (REG_DWORD)
};

enum class TRegistryReadResult : uint8_t {
  rrOk,            // Data holds the value (of any kind)
  rrKeyNotOpened,  // the key cannot be opened for querying
  rrValueMissing,  // the key has no value of that name
  rrQueryFailed    // any other failure while reading the value
};

// Reads one value; the key is opened for querying only and never created.
class IRegistryReader {
 public:
  virtual ~IRegistryReader() = default;
  virtual TRegistryReadResult ReadValue(TRegistryRoot root, const AnsiString& key, const AnsiString& valueName,
                                        TRegistryData& data) = 0;
};

// The tray icon component: the `TrayIcon` directive gives it one fixed icon.
class ITrayIconTarget {
 public:
  virtual ~ITrayIconTarget() = default;
  virtual void SetIcon(const TBitmap& icon) = 0;
};

// The main form's service timer: the `ServiceCheckInterval` directive sets its interval.
class IServiceTimer {
 public:
  virtual ~IServiceTimer() = default;
  virtual uint32_t Interval() const = 0;  // milliseconds; 0 = no ticks
  virtual void SetInterval(uint32_t milliseconds) = 0;
};

}  // namespace vr::script
