/*
 * Decides whether a backup file may be imported and builds the bytes to import. PlanRestore parses
 * the file, checks its header, its parse errors and then its keys, and returns at the first
 * failure with a message, leaving ok false and bytes empty. Once the checks have passed,
 * RewriteRegFile turns the parsed keys back into text.
 */
#include "options/registry_restore.hpp"

#include "platform/strings.hpp"

namespace vr::options {

std::u16string OwnKeyPath(std::u16string_view exeBaseName) {
  return u"Software\\" + std::u16string(exeBaseName) + u"64";
}

bool IsUnderOwnKey(RegRoot root, std::u16string_view path, std::u16string_view exeBaseName) {
  // An empty base name would make "Software\64" the own key, so it is refused.
  if (root != RegRoot::CurrentUser || exeBaseName.empty()) return false;
  // Every part of the path must be a real key name: no empty parts (doubled or trailing
  // backslashes), which the registry would not resolve the way the check reads them.
  size_t start = 0;
  while (true) {
    size_t end = path.find(u'\\', start);
    std::u16string_view part = path.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos
                                                                                 : end - start);
    // An empty path stops here on its first part, "Software\App64\" on its last one.
    if (part.empty()) return false;
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  const std::u16string own = OwnKeyPath(exeBaseName);
  if (path.size() < own.size() || !SameTextAscii(path.substr(0, own.size()), own)) return false;
  // An equal beginning is not enough: "Software\App64Extra" starts with "Software\App64" but goes
  // on with "E", so it is another key.
  return path.size() == own.size() || path[own.size()] == u'\\';
}

RegFileWriter RewriteRegFile(const RegFile& file) {
  RegFileWriter out;
  for (const auto& key : file.keys) {
    // Parsed paths have no leading backslash, but the writer's key lines need one between root and
    // path.
    const std::u16string path = u"\\" + key.path;
    // A deleted key gets its deletion line alone; values listed under it are not written.
    if (key.remove) {
      out.DeleteKey(key.root, path);
      continue;
    }
    out.BeginKey(key.root, path);
    for (const auto& v : key.values) {
      if (v.remove)
        out.DeleteValue(v.name);
      else
        out.AddValue(v.name, v.value);
    }
  }
  return out;
}

RestorePlan PlanRestore(std::string_view fileBytes, std::u16string_view exeBaseName) {
  RestorePlan plan;
  RegFile file = ParseRegFileBytes(fileBytes);
  if (!file.headerOk) {
    plan.message = u"The file is not a registry backup: its first line is not \"" + std::u16string(kRegFileHeader) +
                   u"\". Nothing was restored.";
    return plan;
  }
  if (!file.errors.empty()) {
    const auto& e = file.errors.front();
    plan.message = u"The backup file cannot be read (line " + Utf8ToUtf16(std::to_string(e.line)) + u": " +
                   e.message + u"). Nothing was restored.";
    return plan;
  }
  for (const auto& key : file.keys) {
    if (!IsUnderOwnKey(key.root, key.path, exeBaseName)) {
      plan.message = u"The backup file was refused: it " + std::u16string(key.remove ? u"deletes" : u"writes") +
                     u" the key " + RootName(key.root) + u"\\" + key.path + u", which is not the program's key " +
                     u"HKEY_CURRENT_USER\\" + OwnKeyPath(exeBaseName) + u". Nothing was restored.";
      return plan;
    }
  }
  plan.bytes = RewriteRegFile(file).Bytes();
  plan.ok = true;
  return plan;
}

}  // namespace vr::options
