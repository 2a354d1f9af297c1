// Backup of the program's per-user registry key: the export of a key and everything below it
// to a .reg file, and the backup file's proposed name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "options/reg_file.hpp"

namespace vr::options {

// Read access to any key of any root, as the export needs it.
class IRegistryTree {
 public:
  virtual ~IRegistryTree() = default;
  // Value and subkey names of an existing key in the order the registry lists them;
  // nullopt when the key cannot be opened (it is not created).
  virtual std::optional<std::vector<std::u16string>> ValueNames(RegRoot root, std::u16string_view path) = 0;
  virtual std::optional<std::vector<std::u16string>> SubkeyNames(RegRoot root, std::u16string_view path) = 0;
  // Type and whole data of one value; nullopt when it cannot be read.
  virtual std::optional<RegValueData> ReadValue(RegRoot root, std::u16string_view path, std::u16string_view name) = 0;
};

// Writes the whole file at once; false when it cannot be created or written.
class IFileWriter {
 public:
  virtual ~IFileWriter() = default;
  virtual bool WriteWholeFile(std::u16string_view fileName, std::string_view bytes) = 0;
};

// The export text for the key path under root and everything below it. path may begin with
// "\" and may end with one "\" (removed). Keys are visited depth first in the registry's
// subkey order; a key that cannot be opened gets its key line only.
std::u16string ExportKeyText(IRegistryTree& registry, RegRoot root, std::u16string_view path);

// ExportKey: the export text written to fileName (created anew). A file that cannot be
// created gets nothing and is no error: written says whether the file was written. A subkey
// whose name holds a line break cannot be written as a key line: it is left out with
// everything below it and named in leftOut ("HKEY_CURRENT_USER\..." as in a key line).
struct ExportResult {
  bool written = false;
  std::vector<std::u16string> leftOut;
};
ExportResult ExportKey(IRegistryTree& registry, IFileWriter& files, RegRoot root, std::u16string_view path,
                       std::u16string_view fileName);

// "\Software\" + base + "64" + "\": the key the backup exports (under HKEY_CURRENT_USER).
std::u16string BackupKeyPath(std::u16string_view exeBaseName);
// The proposed backup file name: base + "64_" + yyyymmdd-hhnnss (the dialog adds ".reg").
std::u16string BackupFileName(std::u16string_view exeBaseName, int year, int month, int day, int hour, int minute,
                              int second);

// What the backup says when its file dialog is cancelled.
inline constexpr std::u16string_view kBackupCancelled = u"Exiting Backup.";

}  // namespace vr::options
