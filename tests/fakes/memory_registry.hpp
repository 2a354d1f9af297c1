// In-memory stand-ins for the registry and the data protection of the current user.
#pragma once

#include <map>
#include <string>

#include "platform/strings.hpp"
#include "shell/ports.hpp"

namespace vr::fakes {

// Keeps registry values in a two-level map and stands in for data protection with a reversible
// byte transform. Key and value names are lower-cased on every access, so tests that fill or
// inspect the map directly must use lower case. Setting failOpen makes open, read, write and
// delete fail while the stored data stays intact and countable.
class MemoryRegistry : public shell::IRegistry {
 public:
  // key (lower case) -> value name (lower case) -> value; names compare without case, as in the registry.
  std::map<std::u16string, std::map<std::u16string, shell::RegValue>> keys;
  bool failOpen = false;

  bool OpenKey(std::u16string_view key) override {
    if (failOpen) return false;
    // Indexing creates the key when absent, so an opened key exists with no values.
    keys[AsciiLowerCase(key)];
    return true;
  }
  std::optional<shell::RegValue> Read(std::u16string_view key, std::u16string_view name) override {
    if (failOpen) return std::nullopt;
    auto k = keys.find(AsciiLowerCase(key));
    if (k == keys.end()) return std::nullopt;
    auto v = k->second.find(AsciiLowerCase(name));
    if (v == k->second.end()) return std::nullopt;
    return v->second;
  }
  bool Write(std::u16string_view key, std::u16string_view name, const shell::RegValue& value) override {
    if (failOpen) return false;
    keys[AsciiLowerCase(key)][AsciiLowerCase(name)] = value;
    return true;
  }
  bool Delete(std::u16string_view key, std::u16string_view name) override {
    if (failOpen) return false;
    auto k = keys.find(AsciiLowerCase(key));
    // Erase returns the number removed, so deleting an absent value gives false.
    return k != keys.end() && k->second.erase(AsciiLowerCase(name)) > 0;
  }
  size_t Count(std::u16string_view key) const {
    auto k = keys.find(AsciiLowerCase(key));
    return k == keys.end() ? 0 : k->second.size();
  }
};

// Reversible but not clear: each byte complemented behind a marker.
class FakeProtection : public shell::IDataProtection {
 public:
  bool fail = false;
  std::optional<std::vector<uint8_t>> Protect(const std::vector<uint8_t>& clear) override {
    if (fail) return std::nullopt;
    std::vector<uint8_t> out{'P', 'R', 'O', 'T'};
    // The complement is computed as int, hence the cast: 0x41 is stored as 0xBE.
    for (uint8_t b : clear) out.push_back(static_cast<uint8_t>(~b));
    return out;
  }
  std::optional<std::vector<uint8_t>> Unprotect(const std::vector<uint8_t>& blob) override {
    // The size test guards the indexing; a blob of the marker alone is valid and yields empty
    // data.
    if (blob.size() < 4 || blob[0] != 'P' || blob[1] != 'R' || blob[2] != 'O' || blob[3] != 'T') return std::nullopt;
    std::vector<uint8_t> out;
    for (size_t i = 4; i < blob.size(); ++i) out.push_back(static_cast<uint8_t>(~blob[i]));
    return out;
  }
};

}  // namespace vr::fakes
