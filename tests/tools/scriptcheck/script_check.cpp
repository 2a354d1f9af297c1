/*
 * Feeds a script to the configuration reader through ports that stay off the service manager,
 * registry and screen, then writes what was built as JSON. RunScriptCheck creates the ports and
 * the target containers, wires them to one reader and reads the script; a parse error ends the run
 * with a single text line. Otherwise one TJson passes by reference through the Dump functions,
 * which append to it in turn, so call order is output order. Menu items and multi actions are
 * followed recursively. TJson checks no nesting: callers must pair Begin with End and put a Key
 * before each value inside an object.
 */
#include "script_check.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "barmenu/bar_menus.hpp"
#include "script/config_reader.hpp"
#include "fakes/config_reader_wiring.hpp"
#include "script/syntax.hpp"

namespace vr::script::check {

namespace {

// ---- The tool's own ports -----------------------------------------------------------

// No service manager: every service stays inactive.
class TNoServiceManager : public IServiceManager {
 public:
  bool OpenManager(TScHandle&) override { return false; }
  bool OpenServiceByName(TScHandle, const AnsiString&, TScHandle&) override { return false; }
  bool CloseHandle(TScHandle) override { return true; }
  bool StartServiceNow(TScHandle) override { return false; }
  bool ControlService(TScHandle, uint32_t) override { return false; }
  bool QueryStatus(TScHandle, TServiceStatus&) override { return false; }
  bool QueryDisplayName(TScHandle, AnsiString&) override { return false; }
  // Code and text belong together: 1060 is the Win32 error for a service that is not installed, so
  // change both or neither.
  uint32_t LastError() override { return 1060; }
  std::u16string ErrorMessage(uint32_t) override { return u"The specified service does not exist as an installed service."; }
};

// No registry: every key fails to open (a REGISTRY variable takes its DefaultValue).
class TNoRegistry : public IRegistryReader {
 public:
  TRegistryReadResult ReadValue(TRegistryRoot, const AnsiString&, const AnsiString&, TRegistryData&) override {
    return TRegistryReadResult::rrKeyNotOpened;
  }
};

// Environment variables of the process; nothing else is asked of the system.
class TProcessSystemInfo : public ISystemInfo {
 public:
  AnsiString WindowsDirectory() override { return {}; }
  AnsiString SystemDirectory() override { return {}; }
  AnsiString EnvironmentValue(const AnsiString& name) override {
    // getenv gives null for an unset name, and a string must not be built from null. The empty
    // result means a caller can't tell an unset variable from an empty one.
    const char* v = std::getenv(name.c_str());
    return v ? AnsiString(v) : AnsiString();
  }
  bool DirectoryExists(const AnsiString&) override { return false; }
  // Relative paths come back relative, as no current directory is applied.
  AnsiString FullPathName(const AnsiString& path) override { return path; }
  AnsiString CurrentDirectory() override { return {}; }
  AnsiString WindowsCurrentVersionValue(const AnsiString&) override { return {}; }
  AnsiString ExeFileVersion() override { return {}; }
  bool IsWindowsNT() override { return true; }
};

// Picture files: a .bmp gives a bitmap of the size its header states, an .ico one
// of the size of its first image (or the size asked for); pixels are not decoded.
class THeaderImageLoader : public IImageLoader {
 public:
  explicit THeaderImageLoader(bool enabled) : enabled_(enabled) {}
  // Gives a blank bitmap of the right size or throws EImageLoadError; it never returns an empty
  // bitmap to signal failure.
  TBitmap LoadPicture(const std::u16string& path, int iconSize) override {
    if (!enabled_) throw EImageLoadError(u"Pictures are not loaded");
    std::ifstream in(Utf16ToAnsi(path), std::ios::binary);
    std::string head(64, '\0');
    // 26 bytes reach just past the last field used, the bitmap height at offsets 22 to 25. A
    // shorter file is refused, even one that starts like an icon.
    if (!in || !in.read(head.data(), 26)) throw EImageLoadError(u"Cannot read the picture");
    // The step through unsigned char keeps bytes from 0x80 up from being sign-extended, which
    // would spoil the OR in i32. That one joins four bytes lowest first: 20 01 00 00 gives 0x120,
    // or 288.
    auto u8 = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(head[i])); };
    auto i32 = [&](size_t i) { return static_cast<int32_t>(u8(i) | (u8(i + 1) << 8) | (u8(i + 2) << 16) | (u8(i + 3) << 24)); };
    if (head[0] == 'B' && head[1] == 'M') {
      // A bitmap stored top row first has a negative height, so -48 counts as 48. Width gets no
      // such treatment and must be positive.
      const int w = i32(18), h = i32(22) < 0 ? -i32(22) : i32(22);
      if (w <= 0 || h <= 0 || w > 4096 || h > 4096) throw EImageLoadError(u"Not a bitmap");
      return TBitmap(w, h);
    }
    // An icon file starts with two zero bytes, then type 1 and the image count, both low byte
    // first. A count of zero is refused since there would be no first entry to read.
    if (u8(0) == 0 && u8(1) == 0 && u8(2) == 1 && u8(3) == 0 && (u8(4) | u8(5)) != 0) {
      // Icon sizes are held in one byte each, where 0 stands for 256.
      const int w = u8(6) ? int(u8(6)) : 256, h = u8(7) ? int(u8(7)) : 256;
      // A positive iconSize wins over the file: a 32x32 icon asked for at 16 gives 16x16. With 0
      // or less the size of the first entry is used, even if later entries are larger.
      TBitmap icon = iconSize > 0 ? TBitmap(iconSize, iconSize) : TBitmap(w, h);
      icon.SetHasAlpha(true);
      return icon;
    }
    throw EImageLoadError(u"Not a picture");
  }

 private:
  // RunScriptCheck sets this to false when no program folder is given, which makes LoadPicture
  // throw before it opens a file.
  bool enabled_;
};

// Nobody answers prompts while checking: a prompt variable gives its default value.
class TDefaultPrompt : public IPromptDialog {
 public:
  bool ShowPromptDialog(const std::u16string&, const std::u16string&, const std::u16string&,
                        std::u16string&) override {
    // The last argument is left as it was passed in, so the default value comes out only because
    // the caller has put it there beforehand.
    return true;
  }
};

// Keeps the size of the latest icon and drops its pixels. Set separates "no icon was given" from
// an icon of size 0x0; the dump prints null for the first.
class TRecordingTrayIcon : public ITrayIconTarget {
 public:
  bool Set = false;
  int Width = 0, Height = 0;
  void SetIcon(const TBitmap& icon) override {
    Set = true;
    Width = icon.Width();
    Height = icon.Height();
  }
};

// Holds the interval without running a timer. The dump reads it back as serviceCheckIntervalMs,
// which is 0 if the interval was never set.
class TTimerValue : public IServiceTimer {
 public:
  uint32_t Value = 0;
  uint32_t Interval() const override { return Value; }
  void SetInterval(uint32_t ms) override { Value = ms; }
};

// ---- JSON -----------------------------------------------------------------------------

class TJson {
 public:
  std::string Out;

  // The separator comes first because the container is itself a value of its parent. Only then is
  // first_ reset for the new level, so that its first child gets no comma.
  void Begin(char c) {
    Separator();
    Out += c;
    first_ = true;
    ++depth_;
  }
  void End(char c) {
    // Depth drops before the line break so that the closing bracket lines up with the line that
    // opened it. If first_ is still true nothing was written inside, and the result stays on one
    // line as [] or {}.
    --depth_;
    if (!first_) Newline();
    Out += c;
    // The parent now holds at least this container, so false is right for it whatever it was
    // before. That is why one flag is enough and no stack is kept.
    first_ = false;
  }
  // The key must already be UTF-8: it goes straight to String, while Str converts its text from
  // ANSI. A name held as ANSI needs AnsiToUtf8 first.
  void Key(std::string_view k) {
    Separator();
    String(k);
    Out += ": ";
    afterKey_ = true;
  }
  void Str(std::string_view ansi) {
    Separator();
    String(AnsiToUtf8(ansi));
  }
  void Str16(const std::u16string& s) {
    Separator();
    String(Utf16ToUtf8(s));
  }
  void Int(long long v) {
    Separator();
    Out += std::to_string(v);
  }
  void Bool(bool v) {
    Separator();
    Out += v ? "true" : "false";
  }
  void Null() {
    Separator();
    Out += "null";
  }
  // Shorthands for an object member.
  void S(std::string_view k, std::string_view ansi) { Key(k), Str(ansi); }
  void S16(std::string_view k, const std::u16string& v) { Key(k), Str16(v); }
  void I(std::string_view k, long long v) { Key(k), Int(v); }
  void B(std::string_view k, bool v) { Key(k), Bool(v); }
  // The word must not be null, since it becomes a string_view.
  void W(std::string_view k, const char* word) { Key(k), Str(word); }

 private:
  // Runs before each key and value. After a key it only clears the flag, so the value stays on the
  // key's line; at depth 0 it does nothing; otherwise it adds a comma unless this is the first
  // child, then a new line. Begin, I("a", 1), I("b", 2) thus gives one comma, before "b".
  void Separator() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (depth_ == 0) return;
    if (!first_) Out += ",";
    first_ = false;
    Newline();
  }
  void Newline() {
    Out += "\n";
    Out.append(static_cast<size_t>(depth_) * 2, ' ');
  }
  void String(std::string_view utf8) {
    Out += '"';
    // As unsigned char, the bytes of multi-byte UTF-8 characters are 0x80 or more and are copied
    // unchanged. As signed values they would be negative and fall into the control character
    // branch.
    for (unsigned char c : utf8) {
      switch (c) {
        case '"': Out += "\\\""; break;
        case '\\': Out += "\\\\"; break;
        case '\n': Out += "\\n"; break;
        case '\r': Out += "\\r"; break;
        case '\t': Out += "\\t"; break;
        default:
          if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            Out += buf;
          } else {
            Out += static_cast<char>(c);
          }
      }
    }
    Out += '"';
  }
  int depth_ = 0;
  bool first_ = true;
  bool afterKey_ = false;
};

// Bit i selects words[i], so bits 5 prints the words at 0 and 2. Bits beyond the end of the table
// are dropped silently, so a new flag needs its word added there.
void WordList(TJson& j, std::string_view key, unsigned bits, TWordTable words) {
  j.Key(key);
  j.Begin('[');
  for (size_t i = 0; i < words.size(); ++i)
    if (bits & (1u << i)) j.Str(words[i]);
  j.End(']');
}

// The casts are tried in turn and the first match wins, so a class derived from one listed here
// has to be tested before it. A type that matches none still gives an object, with only its flags.
void DumpAction(TJson& j, TVRAction& action) {
  j.Begin('{');
  if (auto* a = dynamic_cast<TVRRunAction*>(&action)) {
    j.W("action", "RUN");
    j.S("fileName", a->FileName);
    j.S("parameters", a->Parameters);
    j.S("workingDir", a->WorkingDir);
    j.I("showCmd", a->ShowCmd);
  } else if (auto* s = dynamic_cast<TVRShellExecuteAction*>(&action)) {
    j.W("action", "SHELLEXECUTE");
    j.S("fileName", s->FileName);
    j.S("parameters", s->Parameters);
    j.S("workingDir", s->WorkingDir);
    j.S("verb", s->Verb);
    j.I("showCmd", s->ShowCmd);
  } else if (auto* v = dynamic_cast<TVRServiceAction*>(&action)) {
    j.W("action", "SERVICE");
    j.Key("service");
    // An action may have no service attached; it is then printed as null and ServiceName() is not
    // called.
    if (v->Service) j.Str(v->Service->ServiceName()); else j.Null();
    j.W("serviceAction", ToString(v->Action));
  } else if (auto* m = dynamic_cast<TVRMultiAction*>(&action)) {
    j.W("action", "MULTI");
    j.Key("actions");
    j.Begin('[');
    for (int i = 0; i < m->Count(); ++i) DumpAction(j, m->Items(i));
    j.End(']');
  } else if (auto* h = dynamic_cast<TVRHtmlWindowAction*>(&action)) {
    j.W("action", "HTMLWINDOW");
    j.S("src", h->Src);
    j.S("header", h->Header);
    WordList(j, "htmlWindowFlags", h->HtmlWindowFlags, HtmlWindowFlagWords);
    j.I("height", h->Height);
    j.I("width", h->Width);
    j.I("left", h->Left);
    j.I("top", h->Top);
  } else if (auto* b = dynamic_cast<TVRBuiltInAction*>(&action)) {
    j.W("action", "BUILTIN");
    j.W("builtIn", ToString(b->BuiltInAction));
  }
  // Written outside the chain, so it also applies to a multi action itself, separately from the
  // flags of its children.
  WordList(j, "flags", action.Flags, ActionFlagWords);
  j.End('}');
}

// Writes the children as a bare array, without the MULTI object that DumpAction would give. The
// group's own flags are therefore not shown.
void DumpGroup(TJson& j, std::string_view key, TVRMultiAction& group) {
  j.Key(key);
  j.Begin('[');
  for (int i = 0; i < group.Count(); ++i) DumpAction(j, group.Items(i));
  j.End(']');
}

void DumpFont(TJson& j, std::string_view key, const TFont& f) {
  j.Key(key);
  j.Begin('{');
  j.S16("name", f.Name());
  j.I("size", f.Size());
  j.S("color", ColorToString(f.Color()));
  j.Key("style");
  j.Begin('[');
  // The order must follow the style bits: style 3 gives bold and italic.
  static const char* const names[] = {"bold", "italic", "underline", "strikeout"};
  for (int i = 0; i < 4; ++i)
    if (f.Style() & (1u << i)) j.Str(names[i]);
  j.End(']');
  j.End('}');
}

// Adds members to an object the caller has opened and will close, which lets DumpSettings append
// drawStyle for the back picture alone.
void DumpPicture(TJson& j, TBcBarPicture& p) {
  j.B("visible", p.Visible());
  j.B("transparent", p.Transparent());
  j.I("offsetX", p.OffsetX());
  j.I("offsetY", p.OffsetY());
  j.W("horzAlignment", ToString(p.HorzAlignment()));
  j.W("vertAlignment", ToString(p.VertAlignment()));
  j.Key("picture");
  // Picture() is reached only once HasPictureObject() is true. A missing object and an empty
  // picture both print as null.
  if (p.HasPictureObject() && !p.Picture().Empty())
    j.Str(std::to_string(p.Picture().Width()) + "x" + std::to_string(p.Picture().Height()));
  else
    j.Null();
}

const char* AutoFlag(TMenuAutoFlag f) {
  switch (f) {
    case TMenuAutoFlag::maAutomatic: return "maAutomatic";
    case TMenuAutoFlag::maManual: return "maManual";
    case TMenuAutoFlag::maParent: return "maParent";
  }
  // Reached only by a value outside the enumerators. It gives an empty string because W can't take
  // null.
  return "";
}

void DumpSettings(TJson& j, TBcBarPopupMenu& menu) {
  j.Key("settings");
  j.Begin('{');
  j.W("autoHotkeys", AutoFlag(menu.AutoHotkeys()));
  j.W("autoLineReduction", AutoFlag(menu.AutoLineReduction()));
  j.B("useSystemFont", menu.UseSystemFont());
  DumpFont(j, "menuFont", menu.MenuFont());
  TBcBar& bar = menu.Bar();
  j.Key("bar");
  j.Begin('{');
  j.B("visible", bar.Visible());
  j.I("width", bar.Width());
  j.I("space", bar.Space());
  j.W("side", ToString(bar.Side()));
  j.S("border", ColorToString(bar.Border()));
  j.S("gradientStart", ColorToString(bar.GradientStart()));
  j.S("gradientEnd", ColorToString(bar.GradientEnd()));
  j.W("gradientStyle", ToString(bar.GradientStyle()));
  j.Key("picture");
  j.Begin('{');
  DumpPicture(j, bar.BarPicture());
  j.End('}');
  j.Key("backPicture");
  j.Begin('{');
  DumpPicture(j, bar.BarBackPicture());
  j.W("drawStyle", ToString(bar.BarBackPicture().DrawStyle()));
  j.End('}');
  TBcBarCaption& c = bar.BarCaption();
  j.Key("caption");
  j.Begin('{');
  j.B("visible", c.Visible());
  j.S16("caption", c.Caption());
  j.W("alignment", ToString(c.Alignment()));
  j.W("direction", ToString(c.Direction()));
  j.I("depth", c.Depth());
  j.I("offsetY", c.OffsetY());
  j.S("highlightColor", ColorToString(c.HighlightColor()));
  j.S("shadowColor", ColorToString(c.ShadowColor()));
  DumpFont(j, "font", c.Font());
  j.End('}');
  // Ends "bar"; the caption was closed just before. Separators belong to the menu, so they go
  // beside the bar within "settings".
  j.End('}');
  TBcSeparators& s = menu.Separators();
  j.Key("separators");
  j.Begin('{');
  j.W("alignment", ToString(s.Alignment()));
  j.W("separatorStyle", ToString(s.SeparatorStyle()));
  j.B("fade", s.Fade());
  j.S("fadeColor", ColorToString(s.FadeColor()));
  j.I("fadeWidth", s.FadeWidth());
  j.B("flatLines", s.FlatLines());
  j.S("gradientStart", ColorToString(s.GradientStart()));
  j.S("gradientEnd", ColorToString(s.GradientEnd()));
  j.W("gradientStyle", ToString(s.GradientStyle()));
  j.B("useSystemFont", s.UseSystemFont());
  DumpFont(j, "font", s.Font());
  j.End('}');
  j.End('}');
}

void DumpItems(TJson& j, const TMenuItem& parent, const TMenuItemStore& store) {
  j.Key("items");
  j.Begin('[');
  for (int i = 0; i < parent.Count(); ++i) {
    const TMenuItem& item = parent.Items(i);
    // The item tree holds captions and nesting, the store holds type, service and action. An item
    // without an entry gets type "?" and the later uses of e are guarded for it.
    const TMenuItemStore::TEntry* e = store.Find(&item);
    j.Begin('{');
    j.W("type", e ? ToString(e->Type) : "?");
    j.S16("caption", item.Caption());
    if (!item.Hint().empty()) j.S16("hint", item.Hint());
    j.I("glyph", item.ImageIndex());
    if (e && e->Type == TMenuItemType::itServiceSubMenu) {
      j.Key("service");
      if (e->Service) j.Str(e->Service->ServiceName()); else j.Null();
    }
    if (e && e->Action) {
      j.Key("action");
      DumpAction(j, *e->Action);
    }
    // A submenu without children still prints "items": [], while a childless item of another type
    // has no "items" member at all.
    if (item.Count() > 0 || (e && (e->Type == TMenuItemType::itSubMenu || e->Type == TMenuItemType::itServiceSubMenu)))
      DumpItems(j, item, store);
    j.End('}');
  }
  j.End(']');
}

}  // namespace

int RunScriptCheck(const std::string& fileBytes, std::string& output, const TCheckOptions& options) {
  output.clear();
  // Ports and targets are declared ahead of the reader, and locals are destroyed in reverse order,
  // so they outlive it.
  TNoServiceManager serviceManager;
  TNoRegistry registry;
  TProcessSystemInfo systemInfo;
  THeaderImageLoader loader(!options.ProgramFolder.empty());
  TRecordingTrayIcon trayIcon;
  TDefaultPrompt prompt;
  TTimerValue timer;
  TActionEnvironment env;
  TConfigTargets targets;
  TServiceList& services = targets.Services;
  TVariableList& variables = targets.Variables;
  THtmlActionList& htmlActions = targets.HtmlActions;
  TMenuItemStore& menuItems = targets.MenuItems;
  // The item store is searched by item address, so both menus must stay alive and in place until
  // DumpItems has run.
  TBcBarPopupMenu left, right;

  TVRConfigReader reader;
  fakes::WireConfigReader(reader, targets,
                          {timer, trayIcon, serviceManager, env, loader, registry, systemInfo, &prompt});
  // Both fields have to be filled before the read below, which is when the script's variables and
  // pictures are resolved.
  reader.CommandLineArgs = options.Arguments;
  reader.ProgramFolder = options.ProgramFolder;

  try {
    reader.SetScript(LoadScriptLines(fileBytes));
    fakes::ReadSettingsAndMenus(reader, left, right);
  } catch (const EParseError& e) {
    output = "line " + std::to_string(e.LineNumber) + ": " + Utf16ToAnsi(e.Message()) + "\n";
    return 1;
  }

  TJson j;
  j.Begin('{');
  j.Key("variables");
  j.Begin('[');
  for (const auto& v : variables) {
    j.Begin('{');
    j.S16("name", v->Name);
    const bool prompt = dynamic_cast<TPromptVariable*>(v.get()) != nullptr;
    j.W("type", prompt ? "TPromptVariable" : "TVariable");
    WordList(j, "flags", v->Flags, VariableFlagWords);
    // A prompt variable shows its caption, text and default, and GetValue() is not called on it.
    // Other variables are evaluated here, after the whole script has been read.
    if (auto* p = dynamic_cast<TPromptVariable*>(v.get())) {
      j.S16("promptCaption", p->Caption);
      j.S16("promptText", p->Text);
      j.S16("defaultValue", p->DefaultValue);
    } else {
      j.S16("value", v->GetValue());
    }
    j.End('}');
  }
  j.End(']');

  j.Key("services");
  j.Begin('[');
  for (const auto& s : services) {
    j.Begin('{');
    j.S("name", s->ServiceName());
    j.B("active", s->Active());
    j.End('}');
  }
  j.End(']');

  j.Key("config");
  j.Begin('{');
  j.S("ID", reader.ID());
  j.I("imageListCount", targets.ImageList.Count());
  j.Key("trayIcon");
  if (trayIcon.Set) j.Str(std::to_string(trayIcon.Width) + "x" + std::to_string(trayIcon.Height)); else j.Null();
  j.I("serviceCheckIntervalMs", timer.Value);
  j.I("trayIconAllRunning", reader.TrayIconAllRunning());
  j.I("trayIconSomeRunning", reader.TrayIconSomeRunning());
  j.I("trayIconNoneRunning", reader.TrayIconNoneRunning());
  j.I("serviceGlyphRunning", reader.ServiceGlyphRunning());
  j.I("serviceGlyphPaused", reader.ServiceGlyphPaused());
  j.I("serviceGlyphStopped", reader.ServiceGlyphStopped());
  j.End('}');

  j.Key("messages");
  j.Begin('{');
  j.S("allRunningHint", reader.AllRunningHint());
  j.S("someRunningHint", reader.SomeRunningHint());
  j.S("noneRunningHint", reader.NoneRunningHint());
  j.End('}');

  j.Key("actions");
  j.Begin('{');
  DumpGroup(j, "DoubleClickAction", targets.DoubleClickAction);
  DumpGroup(j, "LeftClickAction", targets.LeftClickAction);
  DumpGroup(j, "RightClickAction", targets.RightClickAction);
  DumpGroup(j, "StartupAction", targets.StartupAction);
  j.End('}');

  j.Key("htmlActions");
  j.Begin('{');
  for (const AnsiString& name : htmlActions.Names()) {
    // Names are looked up as stored, in ANSI, and converted only for the key. A name without a
    // group is left out.
    TVRMultiAction* group = htmlActions.Find(name);
    if (group) DumpGroup(j, AnsiToUtf8(name), *group);
  }
  j.End('}');

  j.Key("menus");
  j.Begin('{');
  // The pairs hold pointers because the list and the loop copy them; the menus themselves are not
  // copied.
  for (auto [name, menu] : {std::pair<const char*, TBcBarPopupMenu*>{"Menu.Left", &left}, {"Menu.Right", &right}}) {
    j.Key(name);
    j.Begin('{');
    DumpSettings(j, *menu);
    DumpItems(j, menu->Items(), menuItems);
    j.End('}');
  }
  j.End('}');
  j.End('}');
  output = j.Out + "\n";
  return 0;
}

}  // namespace vr::script::check
