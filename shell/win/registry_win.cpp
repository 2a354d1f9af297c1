/*
 * Reads, writes and deletes registry values for the current user over a cache of open key handles.
 * Read, Write and Delete get their handle from KeyHandle and make at most two passes: the first
 * with the cached handle, the second with a reopened one, reached only when the call reports a
 * deleted key. Raw bytes read are turned into a typed value by ToRegValue.
 */
#include <windows.h>

#include "platform/win/wstr.hpp"
#include "shell/win/shell_win.hpp"

namespace vr::shell::win {

using vr::win::W;

namespace {

HKEY Open(std::u16string_view key) {
  HKEY h = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, W(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &h, nullptr) != ERROR_SUCCESS)
    return nullptr;
  return h;
}

RegValue ToRegValue(DWORD type, std::vector<uint8_t> data) {
  RegValue v;
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      v.type = RegType::String;
      // Joins little-endian byte pairs: 41 00 gives 0x0041, "A". An odd last byte is dropped, and
      // stored terminators are stripped afterwards because the data may come with or without them.
      for (size_t i = 0; i + 1 < data.size(); i += 2) v.text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
      while (!v.text.empty() && v.text.back() == u'\0') v.text.pop_back();
      break;
    }
    case REG_DWORD:
      v.type = RegType::DWord;
      // The top byte is widened to unsigned first, since shifting it as an int could reach the
      // sign bit.
      if (data.size() >= 4) v.number = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<uint32_t>(data[3]) << 24);
      break;
    case REG_BINARY:
      v.type = RegType::Binary;
      v.bytes = std::move(data);
      break;
    default:
      v.type = RegType::Other;
      v.bytes = std::move(data);
  }
  return v;
}

}  // namespace

WinRegistry::~WinRegistry() {
  for (auto& [name, h] : keys_) RegCloseKey(static_cast<HKEY>(h));
}

// A handle to a deleted key stays unusable even if the key is created again, hence the close and
// reopen. Failures are not cached, so the next call tries again.
void* WinRegistry::KeyHandle(std::u16string_view key, bool fresh) {
  auto it = keys_.find(key);
  if (it != keys_.end()) {
    if (!fresh) return it->second;
    RegCloseKey(static_cast<HKEY>(it->second));
    keys_.erase(it);
  }
  HKEY h = Open(key);
  if (h) keys_.emplace(std::u16string(key), h);
  return h;
}

bool WinRegistry::OpenKey(std::u16string_view key) { return KeyHandle(key, false) != nullptr; }

std::optional<RegValue> WinRegistry::Read(std::u16string_view key, std::u16string_view name) {
  const std::wstring n = W(name);
  for (bool fresh : {false, true}) {
    HKEY h = static_cast<HKEY>(KeyHandle(key, fresh));
    if (!h) return std::nullopt;
    // Most values fit the first buffer: one round trip.
    DWORD type = 0;
    std::vector<uint8_t> data(256);
    DWORD size = static_cast<DWORD>(data.size());
    LONG rc = RegQueryValueExW(h, n.c_str(), nullptr, &type, data.data(), &size);
    if (rc == ERROR_MORE_DATA) {
      // On ERROR_MORE_DATA, size already holds the number of bytes needed.
      data.resize(size + 2);
      rc = RegQueryValueExW(h, n.c_str(), nullptr, &type, data.data(), &size);
    }
    if (rc == ERROR_KEY_DELETED) continue;
    if (rc != ERROR_SUCCESS) return std::nullopt;
    // Cuts the buffer to the bytes received, so its zero padding does not become part of the
    // value.
    data.resize(size);
    return ToRegValue(type, std::move(data));
  }
  return std::nullopt;
}

bool WinRegistry::Write(std::u16string_view key, std::u16string_view name, const RegValue& value) {
  const std::wstring n = W(name);
  for (bool fresh : {false, true}) {
    HKEY h = static_cast<HKEY>(KeyHandle(key, fresh));
    if (!h) return false;
    // Stays in place for RegType::None, so such a value writes nothing and returns false.
    LONG rc = ERROR_INVALID_PARAMETER;
    switch (value.type) {
      case RegType::String: {
        std::wstring t = W(value.text);
        // The size is in bytes and includes the terminator: "abc" gives (3 + 1) * 2 = 8.
        rc = RegSetValueExW(h, n.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(t.c_str()),
                            static_cast<DWORD>((t.size() + 1) * sizeof(wchar_t)));
        break;
      }
      case RegType::DWord: {
        DWORD d = value.number;
        rc = RegSetValueExW(h, n.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&d), sizeof d);
        break;
      }
      case RegType::Binary:
      case RegType::Other:
        rc = RegSetValueExW(h, n.c_str(), 0, REG_BINARY, value.bytes.data(), static_cast<DWORD>(value.bytes.size()));
        break;
      case RegType::None: break;
    }
    if (rc == ERROR_KEY_DELETED) continue;
    return rc == ERROR_SUCCESS;
  }
  return false;
}

// A value that does not exist also gives false.
bool WinRegistry::Delete(std::u16string_view key, std::u16string_view name) {
  const std::wstring n = W(name);
  for (bool fresh : {false, true}) {
    HKEY h = static_cast<HKEY>(KeyHandle(key, fresh));
    if (!h) return false;
    LONG rc = RegDeleteValueW(h, n.c_str());
    if (rc == ERROR_KEY_DELETED) continue;
    return rc == ERROR_SUCCESS;
  }
  return false;
}

}  // namespace vr::shell::win
