/*
 * Converts bytes to padded standard Base64 and back, working in groups of three bytes and four
 * characters, with the decoder fixing its output size from the padding before it fills it.
 */
#include "acme/base64.hpp"

#include <array>

namespace vr::json {

std::string Base64Encode(const uint8_t* data, size_t n) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((n + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out += alphabet[v >> 18], out += alphabet[(v >> 12) & 63], out += alphabet[(v >> 6) & 63], out += alphabet[v & 63];
  }
  if (n - i == 1) {
    uint32_t v = data[i] << 16;
    out += alphabet[v >> 18], out += alphabet[(v >> 12) & 63], out += "==";
  } else if (n - i == 2) {
    // Two bytes left fill three characters: 48 69 becomes "SGk=".
    uint32_t v = (data[i] << 16) | (data[i + 1] << 8);
    out += alphabet[v >> 18], out += alphabet[(v >> 12) & 63], out += alphabet[(v >> 6) & 63], out += '=';
  }
  return out;
}

std::vector<uint8_t> Base64Decode(std::string_view text) {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Entries not set here stay 0, which includes '=', so padding adds only zero bits.
    for (int i = 0; i < 64; ++i) t[static_cast<uint8_t>(alphabet[i])] = static_cast<uint8_t>(i);
    return t;
  }();
  std::string chars;
  chars.reserve(text.size());
  for (char c : text)
    if (c != '\t' && c != '\n' && c != '\r' && c != ' ') chars += c;
  size_t len = chars.size() * 3 / 4;
  // Padding shortens the bytes, never below none: a text of padding alone decodes to nothing.
  size_t padding = 0;
  if (!chars.empty() && chars.back() == '=') {
    ++padding;
    if (chars.size() >= 2 && chars[chars.size() - 2] == '=') ++padding;
  }
  // "SGk=" has 4 characters, so 3 bytes less 1 for padding leaves 2.
  len = len > padding ? len - padding : 0;
  std::vector<uint8_t> out(len);
  size_t o = 0;
  for (size_t i = 0; i < chars.size() && o < len; i += 4) {
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) v = (v << 6) | (i + k < chars.size() ? table[static_cast<uint8_t>(chars[i + k])] : 0);
    // Takes the group's bytes from the top down and stops at len, which drops those that came from
    // padding.
    for (int k = 2; k >= 0 && o < len; --k) out[o++] = static_cast<uint8_t>(v >> (8 * k));
  }
  return out;
}

}  // namespace vr::json
