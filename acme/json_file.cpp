// The JSON mapping's file input and output: whole files as bytes.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "acme/json.hpp"
#include "platform/strings.hpp"

namespace vr::json {

// Moves whole files to and from strings in binary mode, so line ends and encoding stay untouched.
std::string JSON::LoadFromFile(const std::u16string& fileName) {
  std::ifstream in(std::filesystem::path(fileName), std::ios::binary);
  // A file that exists but cannot be opened also gives an empty string.
  if (!in) return {};
  std::ostringstream s;
  // An empty file sets only the stream's failbit here; the result is still "".
  s << in.rdbuf();
  return s.str();
}

void JSON::SaveToFile(const std::u16string& fileName, std::string_view str) {
  // Opening already empties an existing file, before any new byte is written.
  std::ofstream out(std::filesystem::path(fileName), std::ios::binary | std::ios::trunc);
  if (!out) throw EInOutError("Cannot create file \"" + Utf16ToUtf8(fileName) + "\"");
  out.write(str.data(), static_cast<std::streamsize>(str.size()));
  if (!out) throw EInOutError("Cannot write file \"" + Utf16ToUtf8(fileName) + "\"");
}

}  // namespace vr::json
