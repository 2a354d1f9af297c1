// Reading and writing the certificate tools' files (keys, certificates, PKCS#12, the
// database) through the program's file routines.
#pragma once

#include <filesystem>
#include <string>

#include "acme/json.hpp"

namespace vr::certs {

// False when the file does not exist or cannot be read.
inline bool ReadCertFile(const std::u16string& path, std::string& bytes) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::path(path), ec)) return false;
  bytes = json::JSON::LoadFromFile(path);
  return true;
}

// False when the file cannot be written.
inline bool WriteCertFile(const std::u16string& path, std::string_view bytes) {
  try {
    json::JSON::SaveToFile(path, bytes);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace vr::certs
