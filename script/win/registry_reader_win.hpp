// The registry values of REGISTRY variables, read with RegOpenKeyExA/RegQueryValueExA.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "script/config_ports.hpp"

namespace vr::script::win {

// A registry value's type and bytes through query (RegQueryValueExA's type, data and size
// arguments for one value): the size first, then the bytes, asked again with the new size
// while the value grows between the calls (at most four times). ERROR_SUCCESS with bytes
// holding exactly what was read; a value that keeps growing gives ERROR_MORE_DATA and no
// bytes; any other failure its code.
LONG QueryValueBytes(const std::function<LONG(DWORD* type, BYTE* data, DWORD* size)>& query, DWORD& type,
                     std::vector<BYTE>& bytes);

class Win32RegistryReader : public IRegistryReader {
 public:
  TRegistryReadResult ReadValue(TRegistryRoot root, const AnsiString& key, const AnsiString& valueName,
                                TRegistryData& data) override;
};

}  // namespace vr::script::win
