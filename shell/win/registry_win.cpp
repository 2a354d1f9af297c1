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

struct Key {
  HKEY h;
  explicit Key(std::u16string_view k) : h(Open(k)) {}
  ~Key() {
    if (h) RegCloseKey(h);
  }
};

}  // namespace

bool WinRegistry::OpenKey(std::u16string_view key) { return Key(key).h != nullptr; }

std::optional<RegValue> WinRegistry::Read(std::u16string_view key, std::u16string_view name) {
  Key k(key);
  if (!k.h) return std::nullopt;
  std::wstring n = W(name);
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(k.h, n.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  std::vector<uint8_t> data(size + 2);
  DWORD got = size;
  if (RegQueryValueExW(k.h, n.c_str(), nullptr, &type, data.data(), &got) != ERROR_SUCCESS) return std::nullopt;
  data.resize(got);
  RegValue v;
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      v.type = RegType::String;
      for (size_t i = 0; i + 1 < data.size(); i += 2) v.text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
      while (!v.text.empty() && v.text.back() == u'\0') v.text.pop_back();
      break;
    }
    case REG_DWORD:
      v.type = RegType::DWord;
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

bool WinRegistry::Write(std::u16string_view key, std::u16string_view name, const RegValue& value) {
  Key k(key);
  if (!k.h) return false;
  std::wstring n = W(name);
  LONG rc = ERROR_INVALID_PARAMETER;
  switch (value.type) {
    case RegType::String: {
      std::wstring t = W(value.text);
      rc = RegSetValueExW(k.h, n.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(t.c_str()),
                          static_cast<DWORD>((t.size() + 1) * sizeof(wchar_t)));
      break;
    }
    case RegType::DWord: {
      DWORD d = value.number;
      rc = RegSetValueExW(k.h, n.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&d), sizeof d);
      break;
    }
    case RegType::Binary:
    case RegType::Other:
      rc = RegSetValueExW(k.h, n.c_str(), 0, REG_BINARY, value.bytes.data(), static_cast<DWORD>(value.bytes.size()));
      break;
    case RegType::None: break;
  }
  return rc == ERROR_SUCCESS;
}

bool WinRegistry::Delete(std::u16string_view key, std::u16string_view name) {
  Key k(key);
  return k.h && RegDeleteValueW(k.h, W(name).c_str()) == ERROR_SUCCESS;
}

}  // namespace vr::shell::win
