#include "script/win/registry_reader_win.hpp"

#include <windows.h>

#include <cstring>
#include <vector>

namespace vr::script::win {

namespace {

HKEY RootKey(TRegistryRoot root) {
  switch (root) {
    case TRegistryRoot::HKCR: return HKEY_CLASSES_ROOT;
    case TRegistryRoot::HKCU: return HKEY_CURRENT_USER;
    case TRegistryRoot::HKLM: return HKEY_LOCAL_MACHINE;
    case TRegistryRoot::HKU: return HKEY_USERS;
    case TRegistryRoot::HKCC: return HKEY_CURRENT_CONFIG;
  }
  return HKEY_CURRENT_USER;
}

}  // namespace

TRegistryReadResult Win32RegistryReader::ReadValue(TRegistryRoot root, const AnsiString& key,
                                                   const AnsiString& valueName, TRegistryData& data) {
  HKEY hk = nullptr;
  if (RegOpenKeyExA(RootKey(root), key.c_str(), 0, KEY_QUERY_VALUE, &hk) != ERROR_SUCCESS)
    return TRegistryReadResult::rrKeyNotOpened;
  TRegistryReadResult result = TRegistryReadResult::rrOk;
  DWORD type = 0, size = 0;
  LONG rc = RegQueryValueExA(hk, valueName.c_str(), nullptr, &type, nullptr, &size);
  std::vector<BYTE> buffer;
  // The value may grow between the two calls: ask again with the new size.
  for (int attempt = 0; rc == ERROR_SUCCESS && attempt < 4; ++attempt) {
    buffer.assign(size + 2, 0);
    DWORD got = size;
    rc = RegQueryValueExA(hk, valueName.c_str(), nullptr, &type, buffer.data(), &got);
    if (rc == ERROR_MORE_DATA) {
      rc = RegQueryValueExA(hk, valueName.c_str(), nullptr, &type, nullptr, &size);
      continue;
    }
    size = got;
    break;
  }
  if (rc == ERROR_FILE_NOT_FOUND) {
    result = TRegistryReadResult::rrValueMissing;
  } else if (rc != ERROR_SUCCESS) {
    result = TRegistryReadResult::rrQueryFailed;
  } else {
    switch (type) {
      case REG_SZ:
      case REG_EXPAND_SZ: {
        data.Kind = type == REG_SZ ? TRegistryDataKind::rdString : TRegistryDataKind::rdExpandString;
        AnsiString text(reinterpret_cast<const char*>(buffer.data()), size);
        const size_t nul = text.find('\0');
        if (nul != AnsiString::npos) text.resize(nul);
        data.Text = text;
        break;
      }
      case REG_DWORD:
        if (size >= sizeof(DWORD)) {
          DWORD v = 0;
          memcpy(&v, buffer.data(), sizeof v);
          data.Kind = TRegistryDataKind::rdInteger;
          data.Integer = static_cast<int32_t>(v);
        } else {
          data.Kind = TRegistryDataKind::rdUnknown;
        }
        break;
      case REG_BINARY: data.Kind = TRegistryDataKind::rdBinary; break;
      default: data.Kind = TRegistryDataKind::rdUnknown; break;
    }
  }
  RegCloseKey(hk);
  return result;
}

}  // namespace vr::script::win
