// Base64, standard alphabet with padding: the form of byte arrays in JSON.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vr::json {

std::string Base64Encode(const uint8_t* data, size_t n);
inline std::string Base64Encode(const std::vector<uint8_t>& b) { return Base64Encode(b.data(), b.size()); }
// Blanks are skipped anywhere; characters outside the alphabet count as 0.
std::vector<uint8_t> Base64Decode(std::string_view text);

}  // namespace vr::json
