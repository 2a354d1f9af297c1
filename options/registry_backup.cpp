/*
 * Turns a registry key and what lies below it into .reg text, and names the key and the file a
 * backup uses. Export brings the path into one form, then ExportSubtree calls itself for each
 * writable subkey, adding to one RegFileWriter shared by the whole walk. ExportKeyText returns
 * that text and drops the list of left-out keys; ExportKey writes the bytes to a file and hands
 * the list back.
 */
#include "options/registry_backup.hpp"

#include <cstdio>

namespace vr::options {

namespace {

void ExportSubtree(IRegistryTree& registry, RegFileWriter& out, RegRoot root, const std::u16string& path,
                   std::vector<std::u16string>& leftOut) {
  // path begins with "\" for the key line; the registry wants it without.
  out.BeginKey(root, path);
  std::u16string_view rel = std::u16string_view(path).substr(path.empty() || path[0] != u'\\' ? 0 : 1);
  auto values = registry.ValueNames(root, rel);
  auto subkeys = registry.SubkeyNames(root, rel);
  if (!values || !subkeys) return;
  // Value lines belong to the key line above them, so a key's values must be added before its
  // first subkey opens a new key line.
  for (const auto& name : *values) {
    auto value = registry.ReadValue(root, rel, name);
    if (!value) continue;
    out.AddValue(name, *value);
  }
  for (const auto& name : *subkeys) {
    const std::u16string child = path + u"\\" + name;
    // A line break in the name would end the key line: such a key cannot be written.
    if (!RegKeyNameWritable(name)) {
      leftOut.push_back(RootName(root) + child);
      continue;
    }
    ExportSubtree(registry, out, root, child, leftOut);
  }
}

RegFileWriter Export(IRegistryTree& registry, RegRoot root, std::u16string_view path,
                     std::vector<std::u16string>& leftOut) {
  // "\Software\App64\" and "Software\App64" both become "\Software\App64", because child names are
  // appended with a backslash of their own.
  std::u16string p(path);
  if (!p.empty() && p.back() == u'\\') p.pop_back();
  if (p.empty() || p.front() != u'\\') p.insert(p.begin(), u'\\');
  RegFileWriter out;
  ExportSubtree(registry, out, root, p, leftOut);
  return out;
}

}  // namespace

std::u16string ExportKeyText(IRegistryTree& registry, RegRoot root, std::u16string_view path) {
  std::vector<std::u16string> leftOut;
  return Export(registry, root, path, leftOut).Text();
}

ExportResult ExportKey(IRegistryTree& registry, IFileWriter& files, RegRoot root, std::u16string_view path,
                       std::u16string_view fileName) {
  ExportResult result;
  RegFileWriter out = Export(registry, root, path, result.leftOut);
  result.written = files.WriteWholeFile(fileName, out.Bytes());
  return result;
}

std::u16string BackupKeyPath(std::u16string_view exeBaseName) {
  return u"\\Software\\" + std::u16string(exeBaseName) + u"64\\";
}

std::u16string BackupFileName(std::u16string_view exeBaseName, int year, int month, int day, int hour, int minute,
                              int second) {
  char buf[32];
  // Zero padding keeps the width fixed (month 3 gives 03), so names with the same base sort by
  // time.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", year, month, day, hour, minute, second);
  std::u16string out(exeBaseName);
  out += u"64_";
  for (const char* c = buf; *c; ++c) out += static_cast<char16_t>(*c);
  return out;
}

}  // namespace vr::options
