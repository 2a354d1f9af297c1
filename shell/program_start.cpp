/*
 * Recognises the start switches among the arguments and builds the names of the settings file,
 * settings key and window caption purely from text, without looking at the disk.
 */
#include "shell/program_start.hpp"

namespace vr {

bool HasQuitSwitch(const std::vector<AnsiString>& args) {
  for (const auto& a : args)
    if (a.size() == 5 && a[0] == '-' && SameTextAscii(std::string_view(a).substr(1), "quit")) return true;
  return false;
}

int DecideShowSplash(const std::vector<std::u16string>& args, std::u16string_view quietModeText) {
  if (args.empty()) return 1;
  for (const auto& a : args)
    if (a == u"ModeQuiet" && quietModeText == u"True") return 0;
  return 1;
}

// Gives the path's length when there is no extension, so callers can cut there either way. In
// C:\a.b\prog the dot belongs to the folder, and the .ini name becomes C:\a.b\prog.ini.
static size_t ExtensionStart(std::u16string_view path) {
  size_t dot = path.rfind(u'.');
  size_t sep = path.find_last_of(u"\\:");
  if (dot == std::u16string_view::npos || (sep != std::u16string_view::npos && dot < sep)) return path.size();
  return dot;
}

std::u16string IniFileNameForExe(std::u16string_view exePath) {
  return std::u16string(exePath.substr(0, ExtensionStart(exePath))) + u".ini";
}

std::u16string ExeBaseNameOf(std::u16string_view exePath) {
  size_t sep = exePath.find_last_of(u"\\:/");
  size_t start = sep == std::u16string_view::npos ? 0 : sep + 1;
  size_t end = ExtensionStart(exePath);
  // A slash separates here but not in ExtensionStart: for a.b/prog the extension starts at 1 and
  // the name at 4, so the name runs to the end.
  if (end < start) end = exePath.size();
  return std::u16string(exePath.substr(start, end - start));
}

std::u16string CustomSettingsKey(std::u16string_view exeBaseName) {
  return u"\\Software\\" + std::u16string(exeBaseName) + u"64\\Custom";
}

AnsiString MainWindowCaption(std::string_view id) { return "Vantorel[" + std::string(id) + "]"; }

}  // namespace vr
