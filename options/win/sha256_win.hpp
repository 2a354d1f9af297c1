// SHA-256 through BCrypt: of bytes and of a file's content.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vr::options::win {

// Lower-case hexadecimal digest; nullopt when BCrypt fails.
std::optional<std::string> Sha256Hex(std::string_view bytes);
// The digest of a file's content; nullopt when it cannot be read.
std::optional<std::string> FileSha256(std::u16string_view path);

}  // namespace vr::options::win
