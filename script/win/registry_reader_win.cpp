/*
 * Reads one registry value and turns it into a typed TRegistryData. ReadValue opens the key, lets
 * QueryValueBytes fetch the raw bytes through a callback, and converts them by the registry type.
 * The callback keeps the size and retry logic apart from the registry call. `data` is written only
 * when the query succeeds, so callers should check the result first.
 */
#include "script/win/registry_reader_win.hpp"

#include <windows.h>

#include <algorithm>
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
  // Reached only by a value outside the enumeration, which is treated as HKCU.
  return HKEY_CURRENT_USER;
}

}  // namespace

// `query` follows the RegQueryValueEx convention: with null data it reports the size only. On
// failure `bytes` is left empty.
LONG QueryValueBytes(const std::function<LONG(DWORD* type, BYTE* data, DWORD* size)>& query, DWORD& type,
                     std::vector<BYTE>& bytes) {
  bytes.clear();
  DWORD size = 0;
  LONG rc = query(&type, nullptr, &size);
  // The value may grow between two calls: ask again with the new size, a few times.
  for (int attempt = 0; rc == ERROR_SUCCESS && attempt < 4; ++attempt) {
    // The two spare bytes keep the pointer non-null for a value of size 0, which would otherwise
    // look like a size query. `got` leaves them out: for 10 bytes, 12 are allocated and 10
    // offered.
    std::vector<BYTE> buffer(size_t(size) + 2, 0);
    DWORD got = size;
    rc = query(&type, buffer.data(), &got);
    if (rc == ERROR_MORE_DATA) {
      // The value grew in between; the new size is used in the next of at most four attempts.
      rc = query(&type, nullptr, &size);
      continue;
    }
    if (rc != ERROR_SUCCESS) return rc;
    buffer.resize(std::min<size_t>(got, size));  // never more than was read into it
    bytes = std::move(buffer);
    return ERROR_SUCCESS;
  }
  // Still growing after the last attempt: nothing was read.
  return rc == ERROR_SUCCESS ? ERROR_MORE_DATA : rc;
}

TRegistryReadResult Win32RegistryReader::ReadValue(TRegistryRoot root, const AnsiString& key,
                                                   const AnsiString& valueName, TRegistryData& data) {
  HKEY hk = nullptr;
  // A key that exists but denies access ends here as well, not just a missing one.
  if (RegOpenKeyExA(RootKey(root), key.c_str(), 0, KEY_QUERY_VALUE, &hk) != ERROR_SUCCESS)
    return TRegistryReadResult::rrKeyNotOpened;
  TRegistryReadResult result = TRegistryReadResult::rrOk;
  DWORD type = 0;
  std::vector<BYTE> buffer;
  const LONG rc = QueryValueBytes(
      [&](DWORD* t, BYTE* d, DWORD* n) { return RegQueryValueExA(hk, valueName.c_str(), nullptr, t, d, n); }, type,
      buffer);
  const size_t size = buffer.size();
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
        // Stored text may have one terminator, several or none, so it is cut at the first: the
        // bytes "ab\0\0" give "ab". Variables in a REG_EXPAND_SZ stay unexpanded.
        if (nul != AnsiString::npos) text.resize(nul);
        data.Text = text;
        break;
      }
      case REG_DWORD:
        if (size >= sizeof(DWORD)) {
          DWORD v = 0;
          memcpy(&v, buffer.data(), sizeof v);
          data.Kind = TRegistryDataKind::rdInteger;
          // The value becomes signed: 0xFFFFFFFF is delivered as -1.
          data.Integer = static_cast<int32_t>(v);
        } else {
          data.Kind = TRegistryDataKind::rdUnknown;
        }
        break;
      // Only the kind is reported; the bytes themselves are not passed on.
      case REG_BINARY: data.Kind = TRegistryDataKind::rdBinary; break;
      default: data.Kind = TRegistryDataKind::rdUnknown; break;
    }
  }
  RegCloseKey(hk);
  return result;
}

}  // namespace vr::script::win
