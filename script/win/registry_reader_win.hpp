// The registry values of REGISTRY variables, read with RegOpenKeyExA/RegQueryValueExA.
#pragma once

#include "script/config_ports.hpp"

namespace vr::script::win {

class Win32RegistryReader : public IRegistryReader {
 public:
  TRegistryReadResult ReadValue(TRegistryRoot root, const AnsiString& key, const AnsiString& valueName,
                                TRegistryData& data) override;
};

}  // namespace vr::script::win
