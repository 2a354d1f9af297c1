// A whole file written at once (the backup file).
#pragma once

#include "options/registry_backup.hpp"

namespace vr::options::win {

// Creates the file anew and writes it whole.
class WinFileWriter : public IFileWriter {
 public:
  bool WriteWholeFile(std::u16string_view fileName, std::string_view bytes) override;
};

}  // namespace vr::options::win
