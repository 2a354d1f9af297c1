/*
 * Reads registry keys and values for callers that name a root and a path. Each public read builds
 * a Key on the stack, which opens the path read-only and closes it when the method returns, so no
 * handle outlives a call. An empty optional means the key could not be opened or the value not
 * read; an empty list means a key without entries.
 */
#include "options/win/registry_tree_win.hpp"

#include "platform/win/wstr.hpp"

namespace vr::options::win {

using vr::win::U;
using vr::win::W;

namespace {

// The API wants a path relative to the root, so leading backslashes go: "\\Software\\X" becomes
// "Software\\X".
std::wstring KeyPath(std::u16string_view path) {
  while (!path.empty() && path.front() == u'\\') path.remove_prefix(1);
  return W(path);
}

class Key {
 public:
  Key(RegRoot root, std::u16string_view path) {
    HKEY r = RootKey(root);
    if (!r) return;
    std::wstring p = KeyPath(path);
    if (RegOpenKeyExW(r, p.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  // Not copyable, as two copies would close the same handle.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

HKEY RootKey(RegRoot root) {
  switch (root) {
    case RegRoot::ClassesRoot: return HKEY_CLASSES_ROOT;
    case RegRoot::CurrentUser: return HKEY_CURRENT_USER;
    case RegRoot::LocalMachine: return HKEY_LOCAL_MACHINE;
    case RegRoot::Users: return HKEY_USERS;
    case RegRoot::PerformanceData: return HKEY_PERFORMANCE_DATA;
    case RegRoot::CurrentConfig: return HKEY_CURRENT_CONFIG;
    case RegRoot::DynData: return HKEY_DYN_DATA;
    // A null root leaves Key empty, and the readers then return nullopt.
    default: return nullptr;
  }
}

std::optional<std::vector<std::u16string>> WinRegistryTree::ValueNames(RegRoot root, std::u16string_view path) {
  Key key(root, path);
  if (!key.get()) return std::nullopt;
  std::vector<std::u16string> names;
  // Room for the longest value name, 16383 characters, and its terminator.
  std::vector<wchar_t> buf(16384);
  for (DWORD i = 0;; ++i) {
    // Set again each round, because the call overwrites it with the length of the name found.
    DWORD len = static_cast<DWORD>(buf.size());
    LONG rc = RegEnumValueW(key.get(), i, buf.data(), &len, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) break;
    names.push_back(U(std::wstring_view(buf.data(), len)));
  }
  return names;
}

std::optional<std::vector<std::u16string>> WinRegistryTree::SubkeyNames(RegRoot root, std::u16string_view path) {
  Key key(root, path);
  if (!key.get()) return std::nullopt;
  std::vector<std::u16string> names;
  wchar_t buf[256];
  for (DWORD i = 0;; ++i) {
    DWORD len = 256;
    LONG rc = RegEnumKeyExW(key.get(), i, buf, &len, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) break;
    names.push_back(U(std::wstring_view(buf, len)));
  }
  return names;
}

std::optional<RegValueData> WinRegistryTree::ReadValue(RegRoot root, std::u16string_view path,
                                                       std::u16string_view name) {
  Key key(root, path);
  if (!key.get()) return std::nullopt;
  std::wstring n = W(name);
  // Binary and other data are read whole, their size taken from the registry.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key.get(), n.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    RegValueData v;
    v.type = type;
    // The value can grow between the size query and the read; the loop then asks for the size
    // again, four tries in all.
    v.data.resize(size);
    LONG rc = RegQueryValueExW(key.get(), n.c_str(), nullptr, &type, size ? v.data.data() : nullptr, &size);
    if (rc == ERROR_MORE_DATA) continue;  // changed in between
    if (rc != ERROR_SUCCESS) return std::nullopt;
    v.type = type;
    // Cuts the buffer to what was really read, in case the value shrank.
    v.data.resize(size);
    return v;
  }
  return std::nullopt;
}

}  // namespace vr::options::win
