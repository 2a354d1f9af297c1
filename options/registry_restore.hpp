// Restoring a registry backup: a file applies only under the program's own key
// (HKEY_CURRENT_USER\Software\<exe base name>64); a file that touches any other key, or
// deletes one outside it, is refused whole. What the registry editor imports is written anew
// from the checked file, so that it imports exactly what was checked.
#pragma once

#include <string>
#include <string_view>

#include "options/reg_file.hpp"

namespace vr::options {

struct RestorePlan {
  bool ok = false;
  std::u16string message;  // why the file is refused (empty when ok)
  std::string bytes;       // the file to import (UTF-16LE with BOM) when ok
};

// "Software\<base>64", the key a backup may touch (and everything below it).
std::u16string OwnKeyPath(std::u16string_view exeBaseName);
// True when path (below HKEY_CURRENT_USER, no leading backslash) is the own key or below it.
bool IsUnderOwnKey(RegRoot root, std::u16string_view path, std::u16string_view exeBaseName);

// Checks the file's bytes and, when every key is under the own key, builds the file to import.
RestorePlan PlanRestore(std::string_view fileBytes, std::u16string_view exeBaseName);

// A parsed file written anew (deletions included).
RegFileWriter RewriteRegFile(const RegFile& file);

inline constexpr std::u16string_view kRestoreNoFile = u"You have not selected any file";
inline constexpr std::u16string_view kRestoreCancelled = u"Exiting the Restore Backup.";

}  // namespace vr::options
