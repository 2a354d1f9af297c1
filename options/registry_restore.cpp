#include "options/registry_restore.hpp"

#include "platform/strings.hpp"

namespace vr::options {

std::u16string OwnKeyPath(std::u16string_view exeBaseName) {
  return u"Software\\" + std::u16string(exeBaseName) + u"64";
}

bool IsUnderOwnKey(RegRoot root, std::u16string_view path, std::u16string_view exeBaseName) {
  if (root != RegRoot::CurrentUser || exeBaseName.empty()) return false;
  // Every part of the path must be a real key name: no empty parts (doubled or trailing
  // backslashes), which the registry would not resolve the way the check reads them.
  size_t start = 0;
  while (true) {
    size_t end = path.find(u'\\', start);
    std::u16string_view part = path.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos
                                                                                 : end - start);
    if (part.empty()) return false;
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  const std::u16string own = OwnKeyPath(exeBaseName);
  if (path.size() < own.size() || !SameTextAscii(path.substr(0, own.size()), own)) return false;
  return path.size() == own.size() || path[own.size()] == u'\\';
}

std::u16string RegFileText(const RegFile& file) {
  std::u16string out(kRegFileHeader);
  out += u"\r\n";
  for (const auto& key : file.keys) {
    out += u"\r\n[";
    if (key.remove) out += u'-';
    out += RootName(key.root) + u"\\" + key.path + u"]\r\n";
    if (key.remove) continue;
    for (const auto& v : key.values) {
      if (v.remove) {
        out += (v.name.empty() ? std::u16string(u"@") : RegQuote(v.name)) + u"=-\r\n";
      } else {
        out += FormatRegValueLine(v.name, v.value) + u"\r\n";
      }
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
  std::u16string text = RegFileText(file);
  plan.bytes = "\xFF\xFE";
  for (char16_t c : text) {
    plan.bytes += static_cast<char>(c & 0xFF);
    plan.bytes += static_cast<char>(c >> 8);
  }
  plan.ok = true;
  return plan;
}

}  // namespace vr::options
