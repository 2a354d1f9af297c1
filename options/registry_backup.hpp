// Backup and restore of the program's per-user registry key: the export of a key and
// everything below it to a .reg file, its import back, and the backup file's proposed name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "options/reg_file.hpp"

namespace vr::options {

// Read and write access to any key of any root, as the export and the import need it.
class IRegistryTree {
 public:
  virtual ~IRegistryTree() = default;
  // Value and subkey names of an existing key in the order the registry lists them;
  // nullopt when the key cannot be opened (it is not created).
  virtual std::optional<std::vector<std::u16string>> ValueNames(RegRoot root, std::u16string_view path) = 0;
  virtual std::optional<std::vector<std::u16string>> SubkeyNames(RegRoot root, std::u16string_view path) = 0;
  // Type and whole data of one value; nullopt when it cannot be read.
  virtual std::optional<RegValueData> ReadValue(RegRoot root, std::u16string_view path, std::u16string_view name) = 0;
  // Import side: create (or open) a key, set and delete values, delete a key with its subtree.
  virtual bool CreateKey(RegRoot root, std::u16string_view path) = 0;
  virtual bool SetValue(RegRoot root, std::u16string_view path, std::u16string_view name, const RegValueData& value) = 0;
  virtual bool DeleteValue(RegRoot root, std::u16string_view path, std::u16string_view name) = 0;
  virtual bool DeleteTree(RegRoot root, std::u16string_view path) = 0;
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
// created gets nothing and is no error: the result says whether the file was written.
bool ExportKey(IRegistryTree& registry, IFileWriter& files, RegRoot root, std::u16string_view path,
               std::u16string_view fileName);

// Applies a parsed .reg file: key deletions, key creation, value sets and deletions, in file
// order. A file that did not parse cleanly is not applied at all. False when any step failed.
bool ImportRegFile(IRegistryTree& registry, const RegFile& file);

// "\Software\" + base + "64" + "\": the key the backup exports (under HKEY_CURRENT_USER).
std::u16string BackupKeyPath(std::u16string_view exeBaseName);
// The proposed backup file name: base + "64_" + yyyymmdd-hhnnss (the dialog adds ".reg").
std::u16string BackupFileName(std::u16string_view exeBaseName, int year, int month, int day, int hour, int minute,
                              int second);

// The registry editor that imports a chosen backup (the restore hands the file over and
// does not wait). Result: 0 when started, otherwise a platform error code.
class IRegistryEditor {
 public:
  virtual ~IRegistryEditor() = default;
  virtual uint32_t ImportFile(std::u16string_view fileName) = 0;
};

}  // namespace vr::options
