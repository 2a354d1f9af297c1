#include "script_check.hpp"

#include <algorithm>

namespace vr::script::check {

namespace {

class TChecker : public TScriptScanner {
 public:
  void Settings() {
    ConfigDirectiveLines.fill(0);
    MessagesDirectiveLines.fill(0);
    ScanSection([this](const AnsiString& l, void*) { ParamLine(l, VariableParams); }, "Variables", nullptr);
    ScanSection([this](const AnsiString& l, void*) { ParamLine(l, ServiceParams); }, "Services", nullptr);
    ScanSection([this](const AnsiString& l, void*) { Directive(l, ConfigSectionDirectives, ConfigDirectiveLines); },
                "Config", nullptr);
    ScanSection(
        [this](const AnsiString& l, void*) { Directive(l, MessagesSectionDirectives, MessagesDirectiveLines); },
        "Messages", nullptr);
    for (const char* s : {"DoubleClickAction", "LeftClickAction", "RightClickAction", "StartupAction"})
      ReadActions(s);
    for (const AnsiString& s : htmlActions_) ReadActions(s);
  }

  void Menu(const AnsiString& name) {
    MenuDirectiveLines.fill(0);
    ScanSection([this](const AnsiString& l, void*) { Directive(l, MenuSectionDirectives, MenuDirectiveLines); },
                name + ".Settings", nullptr);
    ReadItems(name);
  }

 private:
  // Nested reads follow SubMenu and Actions values; a section that is already
  // being read further up is not entered again.
  bool Enter(const AnsiString& section) {
    for (const AnsiString& s : nesting_)
      if (SameTextAscii(s, section)) return false;
    nesting_.push_back(section);
    return true;
  }

  void ReadActions(const AnsiString& section) {
    if (!Enter(section)) return;
    NestedScanSection([this](const AnsiString& l, void*) { ParamLine(l, ActionParams); }, section, nullptr);
    nesting_.pop_back();
  }

  void ReadItems(const AnsiString& section) {
    if (!Enter(section)) return;
    NestedScanSection([this](const AnsiString& l, void*) { ParamLine(l, MenuItemParams); }, section, nullptr);
    nesting_.pop_back();
  }

  void ParamLine(const AnsiString& line, std::span<const TParamEntry> table) {
    WrapLine([&] {
      TParamPairs pairs = ParseParameters(line);
      TSeenFlags seen(table.size(), false);
      for (const TParamPair& p : pairs) {
        if (p.Name.empty()) break;
        const int index = FindParameter(p, table, seen);
        const char* name = table[index].Name;
        if (SameTextAscii(name, "SubMenu")) ReadItems(AnsiString(TrimCtl(p.Value)));
        if (SameTextAscii(name, "Actions")) ReadActions(AnsiString(TrimCtl(p.Value)));
      }
    });
  }

  void Directive(const AnsiString& line, const TDirectiveTable& table, std::span<int> lines) {
    AnsiString name, value;
    if (!SplitDirective(line, name, value)) return;
    const int index = FindDirective(name, table, lines);
    if (&table == &ConfigSectionDirectives && index == csd::HtmlActions) {
      htmlActions_.clear();
      size_t start = 0;
      for (;;) {
        size_t sp = value.find(' ', start);
        AnsiString n = value.substr(start, sp == AnsiString::npos ? AnsiString::npos : sp - start);
        if (!n.empty() && std::none_of(htmlActions_.begin(), htmlActions_.end(),
                                       [&](const AnsiString& h) { return SameTextAscii(h, n); }))
          htmlActions_.push_back(n);
        if (sp == AnsiString::npos) break;
        start = sp + 1;
      }
    }
  }

  std::vector<AnsiString> nesting_;
  std::vector<AnsiString> htmlActions_;
};

}  // namespace

std::vector<TSectionBlock> CheckScript(const std::vector<AnsiString>& lines) {
  TChecker checker;
  checker.SetScript(lines);
  checker.Settings();
  checker.Menu("Menu.Left");
  checker.Menu("Menu.Right");

  std::vector<TSectionBlock> blocks;
  bool open = false;
  TScriptWalkEvents ev;
  ev.OnSectionOpen = [&](const AnsiString& name) {
    blocks.push_back({name, 0});
    open = true;
  };
  ev.OnSectionClose = [&](const AnsiString&) { open = false; };
  ev.OnContent = [&](const AnsiString&) {
    if (open) ++blocks.back().ContentLines;
  };
  checker.WalkScript(ev);
  return blocks;
}

int RunScriptCheck(const std::string& fileBytes, std::string& output) {
  output.clear();
  try {
    const std::vector<TSectionBlock> blocks = CheckScript(LoadScriptLines(fileBytes));
    output = "OK\n";
    for (const TSectionBlock& b : blocks) output += "[" + b.Name + "] " + std::to_string(b.ContentLines) + "\n";
    return 0;
  } catch (const EParseError& e) {
    output = "line " + std::to_string(e.LineNumber) + ": " + Utf16ToAnsi(e.Message()) + "\n";
    return 1;
  }
}

}  // namespace vr::script::check
