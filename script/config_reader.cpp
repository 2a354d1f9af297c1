/*
 * Builds live objects from the lines of a script: variables, services, tray and hint settings,
 * action groups and menu trees. A section scan hands lines to a handler, which splits a line into
 * parameters or a directive, finds its index in a word table and switches on it. ReadSettings
 * comes before ReadBcBarPopupMenu, because item and action lines look their services up among
 * those it stored. Sub-menus and action groups are read by recursion, with FReading as the chain
 * of open sections. A line's objects stay in its handler until it is complete, so a failing line
 * is dropped whole.
 */
#include "script/config_reader.hpp"

#include <algorithm>
#include <limits>

#include "barmenu/colors.hpp"
#include "script/messages.hpp"

namespace vr::script {

namespace {

// Trims before upper-casing, so the result serves both for comparing with literals and for quoting
// a bad word in an error message.
AnsiString Upper(std::string_view s) { return AsciiUpperCase(TrimCtl(s)); }

// A word of a fixed table (compared ASCII case-insensitively after trimming).
template <class T>
struct TWordValue {
  const char* Word;
  T Value;
};

// The table size N is deduced from the array. On no match out keeps its value, which
// HandleParamLine relies on when it tries kActionKinds first and kBuiltIns second.
template <class T, size_t N>
bool LookupWord(std::string_view text, const TWordValue<T> (&table)[N], T& out) {
  // Only the script's text is trimmed, so table words must carry no blanks themselves; " run "
  // then matches "RUN".
  const std::string_view t = TrimCtl(text);
  for (const auto& w : table)
    if (SameTextAscii(t, w.Word)) {
      out = w.Value;
      return true;
    }
  return false;
}

// Throws a plain exception that carries no script line. VariableLine can therefore catch it and
// fall back to a DefaultValue. As it does not return, a switch case or a function may end with it.
[[noreturn]] void Raise(std::string_view format, std::initializer_list<std::string_view> args) {
  throw vr::Exception(AnsiToUtf16(FormatPlaceholders(format, args)));
}

// The action kinds a line can create.
enum class TActionKind : uint8_t { akNone, akRun, akShellExecute, akService, akMulti, akHtmlWindow, akBuiltIn };

// Tried before kBuiltIns. akNone and akBuiltIn have no word here, so a script cannot name them.
constexpr TWordValue<TActionKind> kActionKinds[] = {{"RUN", TActionKind::akRun},
                                                     {"SHELLEXECUTE", TActionKind::akShellExecute},
                                                     {"SERVICE", TActionKind::akService},
                                                     {"MULTI", TActionKind::akMulti},
                                                     {"HTMLWINDOW", TActionKind::akHtmlWindow}};
constexpr TWordValue<TBuiltInAction> kBuiltIns[] = {
    {"Options", TBuiltInAction::biaOptions},
    {"Exit", TBuiltInAction::biaExit},
    {"ControlPanelServices", TBuiltInAction::biaControlPanelServices},
    {"ReadConfig", TBuiltInAction::biaReadConfig},
    {"RestartReadConfig", TBuiltInAction::biaRestartReadConfig},
    {"CloseServices", TBuiltInAction::biaCloseServices},
    {"ResetServices", TBuiltInAction::biaResetServices},
    {"None", TBuiltInAction::biaNone},
    {"TextKey", TBuiltInAction::biaTextKey},
    {"DoNotRemove", TBuiltInAction::biaDoNotRemove},
    {"ParametersServices", TBuiltInAction::biaParametersServices},
    {"ParametersRefresh", TBuiltInAction::biaParametersRefresh}};
constexpr TWordValue<TMenuItemType> kItemTypes[] = {{"ITEM", TMenuItemType::itItem},
                                                    {"SEPARATOR", TMenuItemType::itSeparator},
                                                    {"SUBMENU", TMenuItemType::itSubMenu},
                                                    {"SERVICESUBMENU", TMenuItemType::itServiceSubMenu}};
// The numbers go unchanged into ShowCmd of a run or shell action; NORMAL equals the default of 1
// that both have when the parameter is left out.
constexpr TWordValue<uint8_t> kShowCmds[] = {{"NORMAL", 1}, {"HIDDEN", 0}, {"MAXIMIZED", 3}, {"MINIMIZED", 7}};
constexpr TWordValue<TServiceAction> kServiceActions[] = {{"STARTRESUME", TServiceAction::saStartResume},
                                                          {"PAUSE", TServiceAction::saPause},
                                                          {"STOP", TServiceAction::saStop},
                                                          {"RESTART", TServiceAction::saRestart}};
constexpr TWordValue<TRegistryRoot> kRoots[] = {{"HKCR", TRegistryRoot::HKCR},
                                                {"HKCU", TRegistryRoot::HKCU},
                                                {"HKLM", TRegistryRoot::HKLM},
                                                {"HKU", TRegistryRoot::HKU},
                                                {"HKCC", TRegistryRoot::HKCC}};

// Menu settings words.
constexpr TWordValue<TDrawStyle> kDrawStyles[] = {
    {"NORMAL", TDrawStyle::dsNormal}, {"TILE", TDrawStyle::dsTile}, {"STRETCH", TDrawStyle::dsStretch}};
constexpr TWordValue<THorzAlignment> kHorz[] = {
    {"LEFT", THorzAlignment::haLeft}, {"CENTER", THorzAlignment::haCenter}, {"RIGHT", THorzAlignment::haRight}};
constexpr TWordValue<TVertAlignment> kVert[] = {
    {"TOP", TVertAlignment::vaTop}, {"MIDDLE", TVertAlignment::vaMiddle}, {"BOTTOM", TVertAlignment::vaBottom}};
constexpr TWordValue<TDirection> kDirections[] = {{"DOWNTOUP", TDirection::dDownToUp},
                                                  {"UPTODOWN", TDirection::dUpToDown}};
constexpr TWordValue<TGradientStyle> kGradients[] = {{"HORIZONTAL", TGradientStyle::gsHorizontal},
                                                     {"VERTICAL", TGradientStyle::gsVertical},
                                                     {"DIAGONALLEFTTORIGHT", TGradientStyle::gsDiagonalLeftRight},
                                                     {"DIAGONALRIGHTTOLEFT", TGradientStyle::gsDiagonalRightLeft}};
constexpr TWordValue<TSide> kSides[] = {{"LEFT", TSide::sLeft}, {"RIGHT", TSide::sRight}};
constexpr TWordValue<TAlignment> kAlignments[] = {
    {"LEFT", TAlignment::taLeftJustify}, {"CENTER", TAlignment::taCenter}, {"RIGHT", TAlignment::taRightJustify}};
constexpr TWordValue<TSeparatorStyle> kSeparatorStyles[] = {{"NORMAL", TSeparatorStyle::ssNormal},
                                                            {"SHORTLINE", TSeparatorStyle::ssShortLine},
                                                            {"CAPTION", TSeparatorStyle::ssCaption}};

// An integer as a font field holds it: digits with an optional sign, nothing around.
bool StrictInt(std::string_view s, int32_t& out) {
  // Comparing with the trimmed text refuses blanks around the number, so " 10" fails here whatever
  // the conversion itself would accept. An empty field fails too.
  if (s.empty() || s != TrimCtl(s)) return false;
  return TryStrToInt(s, out);
}

// The pieces of a picture file: a bitmap cut into images of the list's size.
void FillImageList(TImageList& list, const TBitmap& bitmap) {
  // Clearing comes before the early return, so an empty picture leaves an empty list rather than
  // the images of an earlier load.
  list.Clear();
  const int w = list.Width(), h = list.Height();
  // A list without a width would otherwise divide by zero when the pieces are counted.
  if (bitmap.Empty() || w <= 0 || h <= 0) return;
  // One transparent colour serves all the pieces: the pixel at the left end of the bitmap's last
  // row.
  const TColor transparent = bitmap.PixelColor(0, bitmap.Height() - 1);
  // Whole pieces only: a bitmap 50 wide cut for a list 16 wide gives 3 images, and the last 2
  // columns are not used.
  const int count = bitmap.Width() / w;
  // A bitmap taller than the list's images is cut to their height. A lower one fills only the
  // upper rows of each image, which keeps reads inside the bitmap.
  const int rows = std::min(h, bitmap.Height());
  for (int n = 0; n < count; ++n) {
    TBitmap image(w, h);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < w; ++x) image.SetPixel(x, y, bitmap.Pixel(n * w + x, y));
    image.SetHasAlpha(bitmap.HasAlpha());
    image.SetTransparent(true);
    image.SetTransparentColor(transparent);
    list.Add(image);
  }
}

}  // namespace

// ---- Names ------------------------------------------------------------------------

const char* ToString(TMenuItemType t) {
  switch (t) {
    case TMenuItemType::itItem: return "ITEM";
    case TMenuItemType::itSeparator: return "SEPARATOR";
    case TMenuItemType::itSubMenu: return "SUBMENU";
    case TMenuItemType::itServiceSubMenu: return "SERVICESUBMENU";
  }
  // Reached only by a value that is none of the enumerators; the switch has no default, so a
  // compiler can warn when a new one is not handled.
  return "";
}

const char* ToString(TServiceAction a) {
  switch (a) {
    case TServiceAction::saStartResume: return "saStartResume";
    case TServiceAction::saPause: return "saPause";
    case TServiceAction::saStop: return "saStop";
    case TServiceAction::saRestart: return "saRestart";
  }
  return "";
}

const char* ToString(TBuiltInAction a) {
  // Indexed by the enumerator's value, so the names must stand in the order TBuiltInAction
  // declares them, and the argument must be one of its enumerators. A new enumerator needs its
  // name at the same position.
  static const char* const names[] = {"biaOptions",         "biaExit",          "biaControlPanelServices",
                                      "biaReadConfig",      "biaRestartReadConfig", "biaCloseServices",
                                      "biaResetServices",   "biaNone",          "biaTextKey",
                                      "biaDoNotRemove",     "biaParametersServices", "biaParametersRefresh"};
  return names[static_cast<int>(a)];
}

// ---- Menu item store ------------------------------------------------------------

TVRAction* ItemAction(const TMenuItem& item) {
  // Tag holds a bare pointer as an integer, and TagKind tells what it points to. ItemLine sets
  // both. Without this test the service of a service sub-menu would be read as an action.
  if (item.TagKind() != static_cast<int>(TMenuItemType::itItem)) return nullptr;
  // The pointer is borrowed: ItemLine gives the action itself to the item's entry in the store.
  return reinterpret_cast<TVRAction*>(item.Tag());
}

TVRService* ItemService(const TMenuItem& item) {
  // The counterpart of ItemAction. The service belongs to the Services list, so the pointer holds
  // only while that list keeps it.
  if (item.TagKind() != static_cast<int>(TMenuItemType::itServiceSubMenu)) return nullptr;
  return reinterpret_cast<TVRService*>(item.Tag());
}

const TMenuItemStore::TEntry* TMenuItemStore::Find(const TMenuItem* item) const {
  auto it = FEntries.find(item);
  return it == FEntries.end() ? nullptr : &it->second;
}

TVRAction* TMenuItemStore::ActionOf(const TMenuItem* item) const {
  const TEntry* e = Find(item);
  // Null has two meanings: the item has no entry, or its entry has no action, as with separators
  // and sub-menus.
  return e ? e->Action.get() : nullptr;
}

void TMenuItemStore::Forget(const TMenuItem& item) {
  // Sub-items have entries of their own, so the whole tree below the item is walked first. This
  // must happen while the items still exist. Entries are keyed by address, and one left behind
  // could be found later for a new item at the same address.
  for (int i = 0; i < item.Count(); ++i) Forget(item.Items(i));
  // Erasing a key that is not there does nothing, so an item whose line failed before it was
  // stored may be passed as well.
  FEntries.erase(&item);
}

// ---- The reader ---------------------------------------------------------------------

TVRConfigReader::TVRConfigReader()
    : FAllRunningHint(msg::DefaultAllRunningHint),
      FSomeRunningHint(msg::DefaultSomeRunningHint),
      FNoneRunningHint(msg::DefaultNoneRunningHint) {}

// The line handlers use these pointers and callbacks without testing them again. The public
// readers therefore call this before they scan anything.
void TVRConfigReader::CheckInitialized() const {
  if (!CheckServicesTimer || !DoubleClickAction || !LeftClickAction || !RightClickAction || !StartupAction ||
      !ImageList || !OnBuiltInActionExecute || !OnSelectMenuItem || !Services || !TrayIcon || !Variables ||
      !HtmlActions || !MenuItems || !ServiceManager || !ActionEnvironment || !ImageLoader || !Registry ||
      !SystemInfo)
    throw vr::Exception(AnsiToUtf16(msg::NotInitialized));
}

AnsiString TVRConfigReader::ResolvePath(const AnsiString& path) const {
  // Or-ing with 0x20 folds an ASCII capital to its small letter: 'C' (0x43) becomes 'c' (0x63).
  // Three characters are needed, so "C:\a.bmp" counts as a full path while "C:a.bmp" is treated as
  // relative.
  const bool drive = path.size() >= 3 && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':' &&
                     path[2] == '\\';
  const bool network = path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
  // Nothing is put between the two parts, so ProgramFolder has to end with its own separator.
  return drive || network ? path : ProgramFolder + path;
}

int TVRConfigReader::ParseIntValue(std::string_view value, std::string_view name) const {
  int32_t v = 0;
  // The name serves only the message; the value has to fit a signed 32-bit integer.
  if (!TryStrToInt(value, v)) RaiseParseErrorFmt(msg::IntegerExpected, {name});
  return v;
}

void TVRConfigReader::CountBuilt() {
  // Menu items and actions share one count, nested ones included. The test comes before the
  // increment, so exactly MaxBuiltObjects lines get through. A line that fails later stays
  // counted.
  if (FBuilt >= MaxBuiltObjects) RaiseParseErrorFmt(msg::TooManyObjects, {std::to_string(MaxBuiltObjects)});
  ++FBuilt;
}

void TVRConfigReader::EnterSection(const AnsiString& sectionName) {
  // FReading holds the sections open at this moment, so this catches a loop, such as menu A with a
  // sub-menu B that names A again. Two items may still use the same section one after the other.
  for (const AnsiString& s : FReading)
    if (SameTextAscii(s, sectionName)) RaiseParseErrorFmt(msg::SectionAlreadyBeingRead, {sectionName});
  // Every nested section is a further round of C++ recursion through ReadMenu or ReadMultiAction,
  // so the depth limit also bounds the use of the stack.
  if (static_cast<int>(FReading.size()) >= MaxNestingDepth)
    RaiseParseErrorFmt(msg::NestingTooDeep, {std::to_string(MaxNestingDepth)});
  // The name is added only after both checks have passed. A throw above leaves nothing to take
  // off, and callers therefore set up their leaving guard after this call.
  FReading.push_back(sectionName);
}

// ---- Settings ---------------------------------------------------------------------

void TVRConfigReader::ReadSettings() {
  CheckInitialized();
  // In these arrays 0 stands for a directive not given yet. Values left from an earlier read would
  // make the tray icon checks see directives that this script does not have.
  ConfigDirectiveLines.fill(0);
  MessagesDirectiveLines.fill(0);
  // Variables come first because later lines expand them, in the file names of the Config section
  // for instance.
  ScanSection([this](const AnsiString& l, void*) { VariableLine(l); }, "Variables", nullptr);
  try {
    ScanSection([this](const AnsiString& l, void*) { ServiceLine(l); }, "Services", nullptr);
  } catch (...) {
    // Services read before the failing line are already in the Services list. They are opened as
    // after a complete section, and FServicesToOpen is emptied, before the error passes on.
    OpenReadServices();
    throw;
  }
  OpenReadServices();
  // Comes after the services, since its HtmlActions directive reads action sections whose lines
  // may name a service.
  ScanSection([this](const AnsiString& l, void*) { ConfigLine(l); }, "Config", nullptr);

  // A script gives either TrayIcon or all three state icons. This can be judged only after the
  // whole section, as the directives may stand in any order.
  if (ConfigDirectiveLines[csd::TrayIcon] == 0) {
    // Each comparison counts as 0 or 1. With only the all-running and none-running icons given the
    // sum is 2, which raises the all-three error.
    const int given = (ConfigDirectiveLines[csd::TrayIconAllRunning] != 0) +
                      (ConfigDirectiveLines[csd::TrayIconSomeRunning] != 0) +
                      (ConfigDirectiveLines[csd::TrayIconNoneRunning] != 0);
    // The error is about something missing, so it has no line of its own and is placed at the end
    // of the script.
    LineNumber = static_cast<int>(Script.size());
    if (given == 0) RaiseParseError(msg::NoTrayIcon);
    if (given < 3) RaiseParseError(msg::TrayIconAllThree);
  }

  ScanSection([this](const AnsiString& l, void*) { MessagesLine(l); }, "Messages", nullptr);
  ReadMultiAction(*DoubleClickAction, "DoubleClickAction");
  ReadMultiAction(*LeftClickAction, "LeftClickAction");
  ReadMultiAction(*RightClickAction, "RightClickAction");
  ReadMultiAction(*StartupAction, "StartupAction");
}

void TVRConfigReader::VariableLine(const AnsiString& line) {
  enum class VT { none, Static, Registry, Environment, CommandLine, Prompt };
  // Declared outside the two callables so that the second one can release what the first had built
  // when the line fails.
  std::unique_ptr<TVariableBase> var;
  WrapLine(
      [&] {
        static const TVariableList kNoVariables;
        const TVariableList& vars = *Variables;
        VT type = VT::none;
        AnsiString value, root, key, valueName, envName, paramName, defaultValue, caption, text;
        TParamPairs pairs = ParseParameters(line);
        TSeenFlags seen(VariableParams.size(), false);
        for (const TParamPair& p : pairs) {
          // A pair without a name marks the end of the parameters.
          if (p.Name.empty()) break;
          const int index = FindParameter(p, VariableParams, seen);
          // Looks at the type known so far, so Type must stand before the parameters that depend
          // on it. VT::none is in none of the lists passed here, so these parameters are refused
          // when no type has come yet.
          auto requireType = [&](std::initializer_list<VT> types) {
            if (std::find(types.begin(), types.end(), type) == types.end())
              RaiseParseErrorFmt(msg::InvalidVariableParameter, {p.Name});
          };
          switch (index) {
            case vp::Type: {
              const AnsiString word = Upper(p.Value);
              if (word == "STATIC") type = VT::Static;
              else if (word == "REGISTRY") type = VT::Registry;
              else if (word == "ENVIRONMENT") type = VT::Environment;
              else if (word == "COMMANDLINE") type = VT::CommandLine;
              else if (word == "PROMPT") type = VT::Prompt;
              else RaiseParseErrorFmt(msg::UnknownVariableType, {word});
              // The object is made at once because Name and Flags write straight into it. Its
              // class depends on the type: only a prompt needs the dialog.
              if (type == VT::Prompt)
                var = std::make_unique<TPromptVariable>(PromptDialog);
              else
                var = std::make_unique<TVariable>();
              break;
            }
            case vp::Name:
              if (type == VT::none) RaiseParseError(msg::VariableTypeFirst);
              var->Name = AnsiToUtf16(p.Value);
              break;
            case vp::Flags: {
              if (type == VT::none) RaiseParseError(msg::VariableTypeFirst);
              // NextWordIndex takes words off its argument, so the loop works on a copy until the
              // list ends.
              AnsiString words = p.Value;
              for (;;) {
                const int w = NextWordIndex(words, VariableFlagWords);
                if (w == WordListEnd) break;
                if (w == WordUnknown) RaiseParseErrorFmt(msg::UnknownFlag, {p.Name});
                // A word's position in VariableFlagWords is its bit: word 0 sets 1, word 2 sets 4.
                // The order of the words must follow the flag values, and a repeated word changes
                // nothing.
                var->Flags |= static_cast<TVariableFlags>(1u << w);
              }
              break;
            }
            case vp::Value:
              if (type == VT::none) RaiseParseError(msg::VariableTypeFirst);
              requireType({VT::Static});
              // Only variables from earlier lines can be used here, because this line's own
              // variable joins the list at the very end.
              value = ExpandVariables(p.Value, vars);
              break;
            case vp::Root:
              requireType({VT::Registry});
              // Root is kept as written, while Key and ValueName are expanded. Whether it names a
              // known root is tested only when the value is fetched.
              root = p.Value;
              break;
            case vp::Key:
              requireType({VT::Registry});
              key = ExpandVariables(p.Value, vars);
              break;
            case vp::ValueName:
              requireType({VT::Registry});
              valueName = ExpandVariables(p.Value, vars);
              break;
            case vp::EnvName:
              requireType({VT::Environment});
              envName = ExpandVariables(p.Value, vars);
              break;
            case vp::ParamName:
              requireType({VT::CommandLine});
              paramName = ExpandVariables(p.Value, vars);
              break;
            case vp::DefaultValue:
              requireType({VT::Registry, VT::Environment, VT::CommandLine, VT::Prompt});
              defaultValue = ExpandVariables(p.Value, vars);
              break;
            case vp::PromptCaption:
              requireType({VT::Prompt});
              caption = ExpandVariables(p.Value, vars);
              break;
            case vp::PromptText:
              requireType({VT::Prompt});
              text = ExpandVariables(p.Value, vars);
              break;
          }
        }
        // Other parameters have failed above if no Type came first, so what leaves here is a line
        // without parameters.
        if (!var) return;

        // Reports a failure by throwing, so that one handler below can decide between the error
        // and DefaultValue for all the sources.
        auto fetch = [&]() -> AnsiString {
          switch (type) {
            case VT::Registry: {
              const AnsiString rootWord = Upper(root);
              TRegistryRoot r{};
              // Raised inside the fetch, so a given DefaultValue also covers an unknown root word.
              if (!LookupWord(rootWord, kRoots, r)) Raise(msg::InvalidRegistryRoot, {rootWord});
              TRegistryData data;
              switch (Registry->ReadValue(r, key, valueName, data)) {
                case TRegistryReadResult::rrKeyNotOpened: Raise(msg::CouldNotOpenRegistryKey, {rootWord, key});
                // A missing value gets the same message as one of an unknown kind, with
                // "rdUnknown" as the kind found.
                case TRegistryReadResult::rrValueMissing:
                  Raise(msg::RegistryValueInvalidFormat, {rootWord, key, valueName, "rdUnknown"});
                case TRegistryReadResult::rrQueryFailed:
                  Raise(msg::CouldNotQueryRegistryValue, {rootWord, key, valueName});
                case TRegistryReadResult::rrOk: break;
              }
              switch (data.Kind) {
                case TRegistryDataKind::rdString:
                case TRegistryDataKind::rdExpandString: return data.Text;
                // Integer is a signed 32-bit number, so a value held as -1 gives the text "-1" and
                // not 4294967295.
                case TRegistryDataKind::rdInteger: return std::to_string(data.Integer);
                case TRegistryDataKind::rdBinary:
                  Raise(msg::RegistryValueInvalidFormat, {rootWord, key, valueName, "rdBinary"});
                case TRegistryDataKind::rdUnknown: break;
              }
              Raise(msg::RegistryValueInvalidFormat, {rootWord, key, valueName, "rdUnknown"});
            }
            case VT::Environment: return SystemInfo->EnvironmentValue(envName);
            case VT::CommandLine: {
              // The search text is built from the name: ParamName "lang" looks for an argument
              // starting with "-lang=".
              AnsiString v = GetCommandLineValue("-" + paramName + "=", "", CommandLineArgs);
              // Empty text counts as not found, so "-lang=" with nothing after it also leads to
              // DefaultValue or the error.
              if (v.empty()) Raise(msg::CommandLineParameterNotFound, {paramName});
              return v;
            }
            default: return value;
          }
        };

        // Nothing is fetched for a prompt while the script is read; the variable only receives its
        // texts. The cast holds because a variable of this type was created as a TPromptVariable
        // above.
        if (type == VT::Prompt) {
          auto& prompt = static_cast<TPromptVariable&>(*var);
          prompt.Caption = AnsiToUtf16(caption);
          prompt.Text = AnsiToUtf16(text);
          prompt.DefaultValue = AnsiToUtf16(defaultValue);
        } else {
          AnsiString result;
          if (type == VT::Static) {
            result = value;
          } else {
            try {
              result = fetch();
            } catch (const vr::Exception&) {
              // An empty DefaultValue is the same as none: the original error then passes on to
              // the line.
              if (defaultValue.empty()) throw;
              result = defaultValue;
            }
          }
          var->SetValue(AnsiToUtf16(result));
        }
        // The last step, so a line that fails leaves the list unchanged and later lines do not see
        // a half-read variable.
        Variables->push_back(std::move(var));
      },
      [&] { var.reset(); });
}

void TVRConfigReader::ServiceLine(const AnsiString& line) {
  std::unique_ptr<TVRService> service;
  WrapLine(
      [&] {
        TParamPairs pairs = ParseParameters(line);
        TSeenFlags seen(ServiceParams.size(), false);
        for (const TParamPair& p : pairs) {
          if (p.Name.empty()) break;
          if (FindParameter(p, ServiceParams, seen) == sp::Name) {
            // The service exists only once its Name is read; without a Name the line adds nothing.
            service = std::make_unique<TVRService>(*ServiceManager);
            service->SetServiceName(p.Value);
          }
        }
        if (!service) return;
        // The plain pointer is taken before the list becomes the owner. FServicesToOpen borrows
        // it, so the service must stay in the list until OpenReadServices has run.
        TVRService* read = service.get();
        Services->push_back(std::move(service));
        FServicesToOpen.push_back(read);
      },
      [&] { service.reset(); });
}

namespace {

// From this many services on, one listing of the installed services is asked for first.
constexpr size_t kListServicesFrom = 16;

bool IsAsciiText(std::u16string_view s) {
  // The case folding used on these names covers ASCII letters only, so the listing can be trusted
  // for a match just within that range. Empty text passes.
  return std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x80; });
}

}  // namespace

// Every service read is opened, in script order, once the Services section has been read.
// Each open is a round trip to the service manager. A script that watches many services
// asks first, once per load, for the names of the installed services: a service it does
// not list is not installed, and is left inactive as its failed open would leave it.
// Listed names that are not plain ASCII leave every unlisted service to its own open (the
// service manager's case rules for them are its own).
void TVRConfigReader::OpenReadServices() {
  // The list is moved out and then cleared, since a moved-from vector has no promised content. A
  // later call then starts from an empty list and opens no service twice.
  const std::vector<TVRService*> services = std::move(FServicesToOpen);
  FServicesToOpen.clear();
  std::vector<std::u16string> installed;
  // The size test comes first, so a short list costs no listing. When the listing fails, listed is
  // false and every service is opened on its own.
  const bool listed = services.size() >= kListServicesFrom && ServiceManager->ListServiceNames(installed);
  bool exact = true;
  for (auto& name : installed) {
    // A single name outside ASCII switches the shortcut off for this whole load.
    exact = exact && IsAsciiText(name);
    // Both sides of the search are lower-cased, and the sorting comes after that, because a binary
    // search needs the order of the very texts it compares.
    name = AsciiLowerCase(name);
  }
  std::sort(installed.begin(), installed.end());
  for (TVRService* service : services) {
    const std::u16string name = AnsiToUtf16(service->ServiceName());
    // With 20 services read and "Foo" absent from a plain listing, "Foo" is passed over without a
    // call to Open. Below 16 services, or for a name outside ASCII, Open decides instead.
    if (listed && exact && IsAsciiText(name) &&
        !std::binary_search(installed.begin(), installed.end(), AsciiLowerCase(name)))
      continue;
    try {
      service->Open();
    } catch (const vr::Exception&) {
      // Not installed or not reachable: the service stays inactive.
    }
  }
}

void TVRConfigReader::ConfigLine(const AnsiString& line) {
  AnsiString name, value;
  if (!SplitDirective(line, name, value)) return;
  // The directive is recorded before the switch runs. The tray icon cases therefore test the
  // directives that exclude them and not their own entry, which is already set.
  const int index = FindDirective(name, ConfigSectionDirectives, ConfigDirectiveLines);
  auto anyRunning = [&] {
    return ConfigDirectiveLines[csd::TrayIconAllRunning] || ConfigDirectiveLines[csd::TrayIconSomeRunning] ||
           ConfigDirectiveLines[csd::TrayIconNoneRunning];
  };
  switch (index) {
    case csd::ImageList: {
      // In this section only the two picture file names, here and under TrayIcon, have their
      // variables expanded; the other values are taken as written.
      const AnsiString file = ExpandVariables(value, *Variables);
      TBitmap bitmap;
      try {
        bitmap = ImageLoader->LoadPicture(AnsiToUtf16(ResolvePath(file)));
      } catch (const std::exception&) {
        RaiseParseErrorFmt(msg::CouldNotLoadFile, {file, name});
      }
      // The cut follows the list's own width and height, so these must be set before the script is
      // read.
      FillImageList(*ImageList, bitmap);
      break;
    }
    case csd::ServiceCheckInterval: {
      // The interval is kept in milliseconds; seconds whose milliseconds do not fit a
      // timer interval (0 .. 2^31-1 ms) are refused rather than wrapped.
      int64_t seconds = 0;
      // The check is made in 64 bits before multiplying. The highest value accepted is 2147483
      // seconds, which gives 2147483000 ms; 2147484 is refused. Zero is allowed and means no
      // ticks.
      if (!TryStrToInt64(value, seconds) || seconds < 0 ||
          seconds > std::numeric_limits<int32_t>::max() / 1000)
        RaiseParseErrorFmt(msg::IntegerExpected, {name});
      CheckServicesTimer->SetInterval(static_cast<uint32_t>(seconds * 1000));
      break;
    }
    case csd::TrayIconAllRunning:
    case csd::TrayIconSomeRunning:
    case csd::TrayIconNoneRunning: {
      // Refuses a state icon after TrayIcon. The TrayIcon case makes the opposite test, so the
      // clash is found in either order.
      if (ConfigDirectiveLines[csd::TrayIcon] != 0) RaiseParseError(msg::TrayIconBothSpecified);
      const int v = ParseIntValue(value, name);
      (index == csd::TrayIconAllRunning    ? FTrayIconAllRunning
       : index == csd::TrayIconSomeRunning ? FTrayIconSomeRunning
                                           : FTrayIconNoneRunning) = v;
      break;
    }
    case csd::TrayIcon: {
      if (anyRunning()) RaiseParseError(msg::TrayIconBothSpecified);
      const AnsiString file = ExpandVariables(value, *Variables);
      TBitmap icon;
      try {
        icon = ImageLoader->LoadPicture(AnsiToUtf16(ResolvePath(file)), 16);
      } catch (const std::exception&) {
        RaiseParseErrorFmt(msg::CouldNotLoadFile, {file, name});
      }
      TrayIcon->SetIcon(icon);
      break;
    }
    case csd::ServiceGlyphRunning: FServiceGlyphRunning = ParseIntValue(value, name); break;
    case csd::ServiceGlyphPaused: FServiceGlyphPaused = ParseIntValue(value, name); break;
    case csd::ServiceGlyphStopped: FServiceGlyphStopped = ParseIntValue(value, name); break;
    case csd::ID: FID = value; break;
    // Reads whole action sections while the Config section is still being scanned, which is why
    // ReadMultiAction uses the nested scan.
    case csd::HtmlActions: ReadHtmlActions(value); break;
    default: break;  // AboutHeader, AboutVersion, AboutTextFile: counted only
  }
}

void TVRConfigReader::ReadHtmlActions(const AnsiString& value) {
  // Groups of an earlier read go first, so names no longer listed do not stay reachable from
  // pages.
  HtmlActions->Clear();
  std::vector<AnsiString> names;
  size_t start = 0;
  for (;;) {
    const size_t sp = value.find(' ', start);
    const AnsiString n = value.substr(start, sp == AnsiString::npos ? AnsiString::npos : sp - start);
    // Names differing only in ASCII case count as one, as in THtmlActionList itself. "Home home"
    // reads a single group instead of reading the section twice and replacing the first result.
    if (std::none_of(names.begin(), names.end(), [&](const AnsiString& h) { return SameTextAscii(h, n); }))
      names.push_back(n);
    if (sp == AnsiString::npos) break;
    start = sp + 1;
  }
  for (const AnsiString& n : names) {
    auto group = std::make_unique<TVRMultiAction>();
    ReadMultiAction(*group, n);  // an error frees the group and passes on
    // A group enters the list only when its section was read without an error; groups of earlier
    // names stay if a later one fails.
    HtmlActions->Entry(n) = std::move(group);
  }
}

void TVRConfigReader::MessagesLine(const AnsiString& line) {
  AnsiString name, value;
  if (!SplitDirective(line, name, value)) return;
  // A hint without a directive keeps the text it had, which is the constructor's default at first.
  switch (FindDirective(name, MessagesSectionDirectives, MessagesDirectiveLines)) {
    case msd::AllRunningHint: FAllRunningHint = value; break;
    case msd::SomeRunningHint: FSomeRunningHint = value; break;
    case msd::NoneRunningHint: FNoneRunningHint = value; break;
  }
}

bool TVRConfigReader::ParseBoolean(std::string_view text) {
  // Case does not matter, but nothing is trimmed here, so a word with a blank before it is not
  // recognized.
  const std::string t = AsciiLowerCase(text);
  if (t == "1" || t == "yes" || t == "true" || t == "on") return true;
  if (t == "0" || t == "no" || t == "false" || t == "off") return false;
  Raise(msg::UnrecognizedBoolean, {text});
}

// The fields are name, size, colour and style words, separated by commas. They are all parsed into
// locals before the font is touched, so a bad field leaves the font as it was.
void TVRConfigReader::ParseFont(std::string_view text, TFont& font) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    // Empty text still gives one empty field, so fields[0] can be read below without a test.
    fields.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  auto invalid = [] { throw vr::Exception(AnsiToUtf16(msg::InvalidFont)); };
  int32_t size = 0;
  TColor color = 0;
  TFontStyles styles = 0;
  // A field left off the end is skipped, while one present but empty is an error: "Arial,10" sets
  // name and size, "Arial," fails.
  if (fields.size() >= 2 && !StrictInt(fields[1], size)) invalid();
  if (fields.size() >= 3) {
    if (fields[2].empty() || fields[2] != TrimCtl(fields[2])) invalid();
    auto c = StringToColor(fields[2]);
    // invalid throws, so the colour is read on the next line only when there is one.
    if (!c) invalid();
    color = *c;
  }
  if (fields.size() >= 4) {
    AnsiString words(fields[3]);
    for (;;) {
      const int w = NextWordIndex(words, FontStyleWords);
      if (w == WordListEnd) break;
      if (w == WordUnknown) throw vr::Exception(AnsiToUtf16(msg::UnknownFontStyle));
      // As with the other flag lists, the word's position in FontStyleWords gives the bit.
      styles |= static_cast<TFontStyles>(1u << w);
    }
  }
  font.SetName(AnsiToUtf16(fields[0]));
  if (fields.size() >= 2) font.SetSize(size);
  if (fields.size() >= 3) font.SetColor(color);
  // Styles are added to those the font has already. A font that is bold stays bold when the script
  // names only another style.
  if (fields.size() >= 4) font.SetStyle(static_cast<TFontStyles>(font.Style() | styles));
}

// ---- Menus and menu settings ---------------------------------------------------------

void TVRConfigReader::ReadBcBarPopupMenu(TBcBarPopupMenu& menu, const AnsiString& sectionName) {
  CheckInitialized();
  // Every menu has a settings section of its own, so what the previous menu's section recorded
  // must not count for this one.
  MenuDirectiveLines.fill(0);
  ScanSection([this, &menu](const AnsiString& l, void*) { MenuSettingsLine(l, menu); }, sectionName + ".Settings",
              nullptr);
  menu.FlushDoubleBuffer();
  // Items are hooked once, when the whole tree stands.
  struct TUpdate {
    TBcBarPopupMenu& m;
    explicit TUpdate(TBcBarPopupMenu& menu) : m(menu) { m.BeginUpdate(); }
    // Runs on an exception as well, so a failing menu section does not leave the popup menu in its
    // updating state.
    ~TUpdate() { m.EndUpdate(); }
  } update(menu);
  ReadMenu(menu.Items(), sectionName);
}

// Applies one directive to the menu at once. Values are checked before the setter is called, so a
// bad value leaves that property alone, but directives from earlier lines stay in force when a
// later line fails.
void TVRConfigReader::MenuSettingsLine(const AnsiString& line, TBcBarPopupMenu& menu) {
  AnsiString name, value;
  if (!SplitDirective(line, name, value)) return;
  const int index = FindDirective(name, MenuSectionDirectives, MenuDirectiveLines);
  TBcBar& bar = menu.Bar();
  TBcBarBackPicture& back = bar.BarBackPicture();
  TBcBarPicture& picture = bar.BarPicture();
  TBcBarCaption& caption = bar.BarCaption();
  TBcSeparators& separators = menu.Separators();

  // The type of out must match the table's value type. On an unknown word this throws, so the
  // caller's setter is not reached with the start value.
  auto word = [&](const auto& table, auto& out) {
    if (!LookupWord(value, table, out)) RaiseParseErrorFmt(msg::InvalidDirectiveValue, {Upper(value), name});
  };
  auto integer = [&] { return ParseIntValue(value, name); };
  // A size the menu cannot draw is refused here rather than failing at the popup.
  auto bounded = [&](int max) {
    const int v = integer();
    // Both ends are allowed: 0 and max pass, max + 1 is refused.
    if (v < 0 || v > max) RaiseParseErrorFmt(msg::ValueOutOfRange, {value, name, "0", std::to_string(max)});
    return v;
  };
  auto color = [&]() -> TColor {
    auto c = StringToColor(value);
    if (!c) RaiseParseErrorFmt(msg::InvalidColor, {name});
    return *c;
  };
  auto boolean = [&] {
    bool b = false;
    // ParseBoolean throws without knowing about script lines, so it runs inside WrapLine as part
    // of this one. The result is kept outside because the callable returns nothing.
    WrapLine([&] { b = ParseBoolean(value); });
    return b;
  };
  auto font = [&](TFont& f) { WrapLine([&] { ParseFont(value, f); }); };
  auto loadPicture = [&](TBcBarPicture& pic) {
    TBitmap bitmap;
    try {
      // The file name is used as written, without expanding variables as the Config section does
      // for its pictures; a relative name starts at the program folder.
      bitmap = ImageLoader->LoadPicture(AnsiToUtf16(ResolvePath(value)));
    } catch (const std::exception&) {
      RaiseParseErrorFmt(msg::CouldNotLoadFile, {value, name});
    }
    pic.SetPicture(&bitmap);
    // Naming a picture also shows it, so no separate directive is needed.
    pic.SetVisible(true);
  };

  switch (index) {
    case mnd::AutoHotkeys:
      menu.SetAutoHotkeys(boolean() ? TMenuAutoFlag::maAutomatic : TMenuAutoFlag::maManual);
      break;
    case mnd::AutoLineReduction:
      menu.SetAutoLineReduction(boolean() ? TMenuAutoFlag::maAutomatic : TMenuAutoFlag::maManual);
      break;
    case mnd::BarBackPictureDrawStyle: { TDrawStyle v{}; word(kDrawStyles, v); back.SetDrawStyle(v); break; }
    case mnd::BarBackPictureHorzAlignment: { THorzAlignment v{}; word(kHorz, v); back.SetHorzAlignment(v); break; }
    case mnd::BarBackPictureOffsetX: back.SetOffsetX(integer()); break;
    case mnd::BarBackPictureOffsetY: back.SetOffsetY(integer()); break;
    case mnd::BarBackPicturePicture: loadPicture(back); break;
    case mnd::BarBackPictureTransparent: back.SetTransparent(boolean()); break;
    case mnd::BarBackPictureVertAlignment: { TVertAlignment v{}; word(kVert, v); back.SetVertAlignment(v); break; }
    case mnd::BarCaptionAlignment: { TVertAlignment v{}; word(kVert, v); caption.SetAlignment(v); break; }
    case mnd::BarCaptionCaption:
      caption.SetCaption(AnsiToUtf16(value));
      // A caption shows itself once its text is given, even when that text is empty.
      caption.SetVisible(true);
      break;
    case mnd::BarCaptionDepth: caption.SetDepth(integer()); break;
    case mnd::BarCaptionDirection: { TDirection v{}; word(kDirections, v); caption.SetDirection(v); break; }
    case mnd::BarCaptionFont: font(caption.Font()); break;
    case mnd::BarCaptionHighlightColor: caption.SetHighlightColor(color()); break;
    case mnd::BarCaptionOffsetY: caption.SetOffsetY(integer()); break;
    case mnd::BarCaptionShadowColor: caption.SetShadowColor(color()); break;
    case mnd::BarPictureHorzAlignment: { THorzAlignment v{}; word(kHorz, v); picture.SetHorzAlignment(v); break; }
    case mnd::BarPictureOffsetX: picture.SetOffsetX(integer()); break;
    case mnd::BarPictureOffsetY: picture.SetOffsetY(integer()); break;
    case mnd::BarPicturePicture: loadPicture(picture); break;
    case mnd::BarPictureTransparent: picture.SetTransparent(boolean()); break;
    case mnd::BarPictureVertAlignment: { TVertAlignment v{}; word(kVert, v); picture.SetVertAlignment(v); break; }
    case mnd::BarBorder: bar.SetBorder(color()); break;
    // Index 1 is the end of the gradient and index 0 its start; the separator gradient further
    // down uses the same numbering.
    case mnd::BarGradientEnd: bar.SetGradientColor(1, color()); break;
    case mnd::BarGradientStart: bar.SetGradientColor(0, color()); break;
    case mnd::BarGradientStyle: { TGradientStyle v{}; word(kGradients, v); bar.SetGradientStyle(v); break; }
    case mnd::BarSide: { TSide v{}; word(kSides, v); bar.SetSide(v); break; }
    case mnd::BarSpace: bar.SetSpace(bounded(TBcBar::kMaxSpace)); break;
    case mnd::BarVisible: bar.SetVisible(boolean()); break;
    case mnd::BarWidth: bar.SetWidth(bounded(TBcBar::kMaxWidth)); break;
    case mnd::MenuFont:
      // The font is parsed first. If that fails, the menu keeps using the system font; if it
      // succeeds, the switch below makes the menu use the font just read.
      font(menu.MenuFont());
      menu.SetUseSystemFont(false);
      break;
    case mnd::SeparatorsAlignment: { TAlignment v{}; word(kAlignments, v); separators.SetAlignment(v); break; }
    case mnd::SeparatorsFade: separators.SetFade(boolean()); break;
    case mnd::SeparatorsFadeColor: separators.SetFadeColor(color()); break;
    case mnd::SeparatorsFadeWidth: separators.SetFadeWidth(integer()); break;
    case mnd::SeparatorsFlatLines: separators.SetFlatLines(boolean()); break;
    case mnd::SeparatorsFont:
      // Same order as for the menu font: the system font is given up only after the script's font
      // was read without an error.
      font(separators.Font());
      separators.SetUseSystemFont(false);
      break;
    case mnd::SeparatorsGradientEnd: separators.SetGradientColor(1, color()); break;
    case mnd::SeparatorsGradientStart: separators.SetGradientColor(0, color()); break;
    case mnd::SeparatorsGradientStyle: {
      TGradientStyle v{};
      word(kGradients, v);
      separators.SetGradientStyle(v);
      break;
    }
    case mnd::SeparatorsSeparatorStyle: {
      TSeparatorStyle v{};
      word(kSeparatorStyles, v);
      separators.SetSeparatorStyle(v);
      break;
    }
  }
}

// Adds the section's items to menuItems. An item line with a SubMenu parameter calls this again
// for the item it is building, which is how the tree grows.
void TVRConfigReader::ReadMenu(TMenuItem& menuItems, const AnsiString& sectionName) {
  CheckInitialized();
  EnterSection(sectionName);
  // Created after EnterSection has succeeded, so the section is left once for each time it was
  // entered, also when a line throws.
  struct TLeave {
    TVRConfigReader& r;
    ~TLeave() { r.LeaveSection(); }
  } leave{*this};
  // The nested form is needed because this call may come from within the scan of the parent menu's
  // section.
  NestedScanSection([this, &menuItems](const AnsiString& l, void*) { ItemLine(l, menuItems); }, sectionName,
                    nullptr);
}

// Adds the section's actions to the group, and nothing here empties the group first. The chain of
// open sections is shared with menus, so an action group under a sub-menu counts towards the same
// depth limit.
void TVRConfigReader::ReadMultiAction(TVRMultiAction& multiAction, const AnsiString& sectionName) {
  CheckInitialized();
  EnterSection(sectionName);
  struct TLeave {
    TVRConfigReader& r;
    ~TLeave() { r.LeaveSection(); }
  } leave{*this};
  NestedScanSection([this, &multiAction](const AnsiString& l, void*) { ActionLine(l, multiAction); }, sectionName,
                    nullptr);
}

// One item line or action line being built.
struct TVRConfigReader::TLineBuild {
  bool IsItem = false;
  std::unique_ptr<TMenuItem> Item;  // item lines
  // Until a Type is read the line is treated as a plain item, so an Action may stand before the
  // Type.
  TMenuItemType Type = TMenuItemType::itItem;
  AnsiString Caption;
  bool HasCaption = false;
  int Glyph = -1;
  AnsiString GlyphName, ActionName;  // as written, for a Type that comes after them
  // Borrowed from the Services list; used by service sub-menus, while a service action keeps its
  // own pointer.
  TVRService* ItemService = nullptr;
  std::unique_ptr<TVRAction> Action;
  // Must agree with the real class behind Action, because the casts in HandleParamLine are chosen
  // by it without a further check.
  TActionKind Kind = TActionKind::akNone;
  // Indexed by the table in use, so the same index means different parameters on item lines and
  // action lines.
  TSeenFlags Seen;
};

// Parses item lines and action lines alike into b. Parameters are handled in the order written and
// checked against what came before. The required ones are checked after the last, when type and
// kind are settled.
void TVRConfigReader::HandleParamLine(const AnsiString& line, TLineBuild& b) {
  const std::span<const TParamEntry> table = b.IsItem ? MenuItemParams : ActionParams;
  // Action-line indexes in terms of the item table.
  static constexpr int kFromAction[ap::Count] = {
      mip::Action, mip::FileName, mip::Parameters, mip::WorkingDir, mip::ShowCmd, mip::Verb, mip::Actions,
      mip::Service, mip::ServiceAction, mip::Flags, mip::Src, mip::Header, mip::HtmlWindowFlags, mip::Height,
      mip::Width, mip::Left, mip::Top};

  TParamPairs pairs = ParseParameters(line);
  // Sized for the table chosen above, since FindParameter marks entries by that table's index.
  b.Seen.assign(table.size(), false);
  // Takes an index of the item table. On an action line it is translated back by searching
  // kFromAction. A parameter that only items have, such as Caption, is not found there and counts
  // as not given.
  auto seen = [&](int m) {
    if (b.IsItem) return static_cast<bool>(b.Seen[static_cast<size_t>(m)]);
    for (int i = 0; i < ap::Count; ++i)
      if (kFromAction[i] == m) return static_cast<bool>(b.Seen[static_cast<size_t>(i)]);
    return false;
  };

  for (const TParamPair& p : pairs) {
    if (p.Name.empty()) break;
    const int found = FindParameter(p, table, b.Seen);
    // From here on m is an index of the item table for both kinds of line, so one switch serves
    // them.
    const int m = b.IsItem ? found : kFromAction[found];
    auto invalidForItem = [&](std::string_view n) { RaiseParseErrorFmt(msg::InvalidMenuItemParameter, {n}); };
    // The kind must already be known, so Action has to stand before the parameters belonging to
    // it: a FileName written ahead of its Action is refused.
    auto requireKind = [&](std::initializer_list<TActionKind> kinds) {
      if (b.Kind == TActionKind::akNone || std::find(kinds.begin(), kinds.end(), b.Kind) == kinds.end())
        RaiseParseErrorFmt(msg::InvalidActionParameter, {p.Name});
    };
    auto intValue = [&] { return ParseIntValue(p.Value, p.Name); };
    // The action's class follows from its kind.
    auto* run = b.Kind == TActionKind::akRun ? static_cast<TVRRunAction*>(b.Action.get()) : nullptr;
    // Worked out anew for each parameter, because an earlier one on the same line may just have
    // created the action. At most one of run, shell and html is set.
    auto* shell =
        b.Kind == TActionKind::akShellExecute ? static_cast<TVRShellExecuteAction*>(b.Action.get()) : nullptr;
    auto* html = b.Kind == TActionKind::akHtmlWindow ? static_cast<TVRHtmlWindowAction*>(b.Action.get()) : nullptr;

    switch (m) {
      case mip::Type: {
        TMenuItemType t{};
        if (!LookupWord(p.Value, kItemTypes, t)) RaiseParseErrorFmt(msg::UnknownMenuItemType, {Upper(p.Value)});
        b.Type = t;
        // A Type after other parameters: what they set must suit the new type, as if
        // the Type had come first (an action never stays on an item that cannot run it).
        if (!b.GlyphName.empty() && (t == TMenuItemType::itSeparator || t == TMenuItemType::itServiceSubMenu))
          invalidForItem(b.GlyphName);
        if (b.Action && t != TMenuItemType::itItem) invalidForItem(b.ActionName);
        break;
      }
      case mip::Caption:
        b.Caption = p.Value;
        b.HasCaption = true;
        break;
      case mip::Glyph:
        // Before a Type is read the line counts as a plain item and the glyph is accepted. The
        // Type case repeats this check later, using the name remembered here.
        if (b.Type == TMenuItemType::itSeparator || b.Type == TMenuItemType::itServiceSubMenu) invalidForItem(p.Name);
        b.Glyph = intValue();
        b.GlyphName = p.Name;
        break;
      case mip::SubMenu:
        // Type must come before SubMenu, since an item without a Type so far counts as a plain
        // item and is refused.
        if (b.Type == TMenuItemType::itItem || b.Type == TMenuItemType::itSeparator) invalidForItem(p.Name);
        // The sub-tree goes into an item that has no parent yet. If a later parameter of this line
        // fails, ItemLine's cleanup removes it with everything below.
        ReadMenu(*b.Item, p.Value);
        break;
      case mip::Action: {
        if (b.IsItem && b.Type != TMenuItemType::itItem) invalidForItem(p.Name);
        const AnsiString word = Upper(p.Value);
        TBuiltInAction builtIn{};
        TActionEnvironment& env = *ActionEnvironment;
        // Writes b.Kind directly. When the word is not found it stays akNone, and the built-in
        // names are tried next.
        if (LookupWord(word, kActionKinds, b.Kind)) {
          switch (b.Kind) {
            // The action gets a pointer to the list of variables and not their values, so that
            // list must outlive it.
            case TActionKind::akRun: b.Action = std::make_unique<TVRRunAction>(env, Variables); break;
            case TActionKind::akShellExecute:
              b.Action = std::make_unique<TVRShellExecuteAction>(env, Variables);
              break;
            case TActionKind::akService: b.Action = std::make_unique<TVRServiceAction>(env); break;
            case TActionKind::akMulti: b.Action = std::make_unique<TVRMultiAction>(); break;
            case TActionKind::akHtmlWindow:
              b.Action = std::make_unique<TVRHtmlWindowAction>(env, Variables, HtmlActions);
              break;
            default: break;
          }
        } else if (LookupWord(word, kBuiltIns, builtIn)) {
          b.Kind = TActionKind::akBuiltIn;
          auto action = std::make_unique<TVRBuiltInAction>(builtIn, env);
          // The handler is copied at this point, so it must be set before reading starts; setting
          // another one later does not reach actions already built.
          action->OnExecute = OnBuiltInActionExecute;
          b.Action = std::move(action);
        } else {
          RaiseParseErrorFmt(msg::UnknownActionType, {word});
        }
        // Kept in case a Type further along the line does not allow an action; the error then
        // names this parameter.
        b.ActionName = p.Name;
        break;
      }
      case mip::FileName:
        // Once this passes, exactly one of run and shell is set, so the choice below cannot reach
        // a null pointer. The text is stored as written, without expanding variables.
        requireKind({TActionKind::akRun, TActionKind::akShellExecute});
        (run ? run->FileName : shell->FileName) = p.Value;
        break;
      case mip::Parameters:
        requireKind({TActionKind::akRun, TActionKind::akShellExecute});
        (run ? run->Parameters : shell->Parameters) = p.Value;
        break;
      case mip::WorkingDir:
        requireKind({TActionKind::akRun, TActionKind::akShellExecute});
        (run ? run->WorkingDir : shell->WorkingDir) = p.Value;
        break;
      case mip::ShowCmd: {
        requireKind({TActionKind::akRun, TActionKind::akShellExecute});
        uint8_t code = 0;
        if (!LookupWord(p.Value, kShowCmds, code)) RaiseParseErrorFmt(msg::UnknownShowCmd, {Upper(p.Value)});
        (run ? run->ShowCmd : shell->ShowCmd) = code;
        break;
      }
      case mip::Verb:
        requireKind({TActionKind::akShellExecute});
        shell->Verb = p.Value;
        break;
      case mip::Actions:
        requireKind({TActionKind::akMulti});
        // Fills the new group before it belongs to anyone but b, so an error inside the section
        // frees the whole group.
        ReadMultiAction(static_cast<TVRMultiAction&>(*b.Action), p.Value);
        break;
      case mip::Service: {
        // The parameter has two uses: the target of a service action, or the service that a
        // service sub-menu stands for. Either way the Action or Type that decides it has to come
        // first.
        const bool forAction = b.Kind == TActionKind::akService;
        const bool forItem = b.IsItem && b.Kind == TActionKind::akNone && b.Type == TMenuItemType::itServiceSubMenu;
        if (!forAction && !forItem) RaiseParseError(msg::ServiceParameterOnlyValid);
        const std::string_view wanted = TrimCtl(p.Value);
        TVRService* found = nullptr;
        // The first service of that name in script order is taken. The pointer is borrowed, so
        // actions and items built here must not outlive the Services list.
        for (const auto& s : *Services)
          if (s && SameTextAscii(s->ServiceName(), wanted)) {
            found = s.get();
            break;
          }
        if (!found) RaiseParseErrorFmt(msg::UnknownService, {p.Name});
        if (forAction)
          static_cast<TVRServiceAction&>(*b.Action).Service = found;
        else
          b.ItemService = found;
        break;
      }
      case mip::ServiceAction: {
        requireKind({TActionKind::akService});
        TServiceAction a{};
        if (!LookupWord(p.Value, kServiceActions, a)) RaiseParseErrorFmt(msg::UnknownServiceAction, {Upper(p.Value)});
        static_cast<TVRServiceAction&>(*b.Action).Action = a;
        break;
      }
      case mip::Src:
        requireKind({TActionKind::akHtmlWindow});
        html->Src = p.Value;
        break;
      case mip::Header:
        requireKind({TActionKind::akHtmlWindow});
        html->Header = p.Value;
        break;
      case mip::HtmlWindowFlags: {
        requireKind({TActionKind::akHtmlWindow});
        AnsiString words = p.Value;
        for (;;) {
          const int w = NextWordIndex(words, HtmlWindowFlagWords);
          if (w == WordListEnd) break;
          if (w == WordUnknown) RaiseParseErrorFmt(msg::UnknownFlag, {p.Name});
          // The fourth word has index 3 and sets 8, which is hwfEnableContextMenu;
          // HtmlWindowFlagWords must keep the order of THtmlWindowFlag.
          html->HtmlWindowFlags |= static_cast<THtmlWindowFlags>(1u << w);
        }
        break;
      }
      case mip::Height: requireKind({TActionKind::akHtmlWindow}); html->Height = intValue(); break;
      case mip::Width: requireKind({TActionKind::akHtmlWindow}); html->Width = intValue(); break;
      case mip::Left: requireKind({TActionKind::akHtmlWindow}); html->Left = intValue(); break;
      case mip::Top: requireKind({TActionKind::akHtmlWindow}); html->Top = intValue(); break;
      case mip::Flags: {
        // Flags are stored in the action itself, so there must be one to receive them.
        if (!b.Action) RaiseParseError(msg::FlagsAfterActionType);
        AnsiString words = p.Value;
        for (;;) {
          const int w = NextWordIndex(words, ActionFlagWords);
          if (w == WordListEnd) break;
          if (w == WordUnknown) RaiseParseErrorFmt(msg::UnknownFlag, {p.Name});
          // The second word has index 1 and sets 2, which is afWaitUntilTerminated.
          b.Action->Flags |= static_cast<TActionFlags>(1u << w);
        }
        break;
      }
    }
  }

  // Required parameters, in a fixed order.
  const bool item = b.IsItem;
  auto expected = [&](const char* n) { RaiseParseErrorFmt(msg::ParameterExpected, {n}); };
  if (item) {
    // Type is demanded even though b.Type has a start value, because that value only serves the
    // parameters written before it.
    if (!seen(mip::Type)) expected("Type");
    // A separator or a service sub-menu may do without a caption.
    if (!seen(mip::Caption) && (b.Type == TMenuItemType::itItem || b.Type == TMenuItemType::itSubMenu))
      expected("Caption");
    if (!seen(mip::SubMenu) && (b.Type == TMenuItemType::itSubMenu || b.Type == TMenuItemType::itServiceSubMenu))
      expected("SubMenu");
  }
  if (!seen(mip::Service) &&
      ((item && b.Type == TMenuItemType::itServiceSubMenu) || b.Kind == TActionKind::akService))
    expected("Service");
  if (!seen(mip::FileName) && (b.Kind == TActionKind::akRun || b.Kind == TActionKind::akShellExecute))
    expected("FileName");
  // An action line must have an action, as must a plain item; the other item types have none.
  // ActionLine relies on this when it adds b.Action to its group.
  if (!b.Action && (!item || b.Type == TMenuItemType::itItem)) expected("Action");
  if (!seen(mip::Actions) && b.Kind == TActionKind::akMulti) expected("Actions");
  if (!seen(mip::ServiceAction) && b.Kind == TActionKind::akService) expected("ServiceAction");
  // Only run and service actions can wait. The test uses the finished set of flags, and the
  // indexes 1 and 2 give back the words belonging to the bits 2 and 4.
  if (b.Action && b.Kind != TActionKind::akRun && b.Kind != TActionKind::akService) {
    if (b.Action->Flags & afWaitUntilTerminated)
      RaiseParseErrorFmt(msg::InvalidActionFlag, {ActionFlagWords[1]});
    if (b.Action->Flags & afWaitUntilIdle) RaiseParseErrorFmt(msg::InvalidActionFlag, {ActionFlagWords[2]});
  }
}

void TVRConfigReader::ItemLine(const AnsiString& line, TMenuItem& parent) {
  // Lives outside the two callables so that the cleanup still reaches the half-built item and
  // action.
  TLineBuild b;
  b.IsItem = true;
  WrapLine(
      [&] {
        // Counted before anything is created, so a script over the limit stops without building
        // another object.
        CountBuilt();
        b.Item = std::make_unique<TMenuItem>();
        HandleParamLine(line, b);
        TMenuItem& item = *b.Item;
        TMenuItemStore::TEntry entry;
        entry.Type = b.Type;
        // Set together with Tag, as ItemAction and ItemService use it to decide what the tag
        // points to.
        item.SetTagKind(static_cast<int>(b.Type));
        switch (b.Type) {
          case TMenuItemType::itItem:
            item.SetCaption(AnsiToUtf16(b.Caption));
            // The address is taken before the entry becomes the owner. Moving the unique_ptr does
            // not move the action, so the tag stays valid as long as the store keeps the entry.
            item.SetTag(reinterpret_cast<intptr_t>(b.Action.get()));
            item.OnClick = OnSelectMenuItem;
            entry.Action = std::move(b.Action);
            break;
          case TMenuItemType::itSeparator:
            // A separator is marked by the caption "-", so a caption given in the script has to go
            // into the hint instead.
            item.SetCaption(u"-");
            if (b.HasCaption) item.SetHint(AnsiToUtf16(b.Caption));
            break;
          case TMenuItemType::itSubMenu: item.SetCaption(AnsiToUtf16(b.Caption)); break;
          case TMenuItemType::itServiceSubMenu:
            item.SetCaption(AnsiToUtf16(b.Caption));
            item.SetTag(reinterpret_cast<intptr_t>(b.ItemService));
            entry.Service = b.ItemService;
            break;
        }
        // -1 is the start value but may also be written in the script. GlyphName shows that the
        // parameter was given, so an explicit -1 is still passed on.
        if (b.Glyph != -1 || !b.GlyphName.empty()) item.SetImageIndex(b.Glyph);
        // Done while b.Item still owns the item, so that a failure here leaves the cleanup
        // something to forget. After the next line the parent owns it and b.Item is empty.
        MenuItems->Add(&item, std::move(entry));
        parent.Add(std::move(b.Item));
      },
      [&] {
        // The item, its sub-items and their actions go; so do their store entries.
        if (b.Item) MenuItems->Forget(*b.Item);
        // The store was cleared of this tree first, as that walk needs the sub-items. The item
        // goes before b.Action because its tag may point there.
        b.Item.reset();
        b.Action.reset();
      });
}

void TVRConfigReader::ActionLine(const AnsiString& line, TVRMultiAction& group) {
  TLineBuild b;
  WrapLine(
      [&] {
        CountBuilt();
        HandleParamLine(line, b);
        // The action joins the group only when the line is complete, and HandleParamLine has made
        // sure that it is not null.
        group.Add(std::move(b.Action));
      },
      [&] { b.Action.reset(); });
}

}  // namespace vr::script
