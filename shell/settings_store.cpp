/*
 * Keeps the program's settings in the registry and copies the look values into the global Custom
 * variables. Macro lists expand into tables of defaults and target variables in one shared order,
 * and the methods walk those tables to write defaults, reset groups of values or load them.
 * Colours picked but not saved sit in a process-wide map, which a full load clears and a tray look
 * load consults. The SelfCert methods pass the two key pass phrases through the data protection.
 * Custom defaults have to be written before a full load, because a missing integer or Boolean
 * makes it throw.
 */
#include "shell/settings_store.hpp"

#include <algorithm>
#include <map>
#include <string>

#include "barmenu/bar_settings.hpp"
#include "platform/strings.hpp"

namespace vr::shell {

std::u16string DefaultPrivKeyPassword = u"quirtanv";

namespace {

enum class Kind { Text, Integer, Boolean };

// One look value and its default: text counts for Kind::Text, number for the two other kinds.
// colorReset and barReset choose the rows that the two reset methods overwrite.
struct Row {
  std::u16string_view name;
  Kind kind;
  std::u16string_view text;
  int32_t number;
  bool load, colorReset, barReset;
};

// The stringised name joins the u"" before it into one UTF-16 literal, so the registry name and
// the variable name come from the same token: HColorStart gives u"HColorStart" here and
// CustomHColorStart in the target tables.
#define VR_ROW(n, k, t, i, l, c, b) Row{u"" #n, Kind::k, t, i, l != 0, c != 0, b != 0},
constexpr Row kCustomRows[] = {VR_CUSTOM_VALUES(VR_ROW)};
#undef VR_ROW

// The pointer has lost its type, so kind decides the cast: Text is a std::u16string, Integer an
// int32_t, Boolean a bool. A kind that disagrees with the variable would write through the wrong
// type.
struct LookTarget {
  std::u16string_view name;
  Kind kind;
  void* target;
};

// A value the load skips gets a null target but keeps its place, so that index i means the same
// value here and in kCustomRows. WriteDefaultsAndLoadLook indexes both tables with one i.
#define VR_TARGET(n, k, t, i, l, c, b) LookTarget{u"" #n, Kind::k, l ? static_cast<void*>(&Custom##n) : nullptr},
const LookTarget kLookTargets[] = {VR_CUSTOM_VALUES(VR_TARGET)};
static_assert(std::size(kLookTargets) == std::size(kCustomRows));
#undef VR_TARGET

// Every look variable, read or not by LoadCustomSettings.
#define VR_ANY_TARGET(n, k, t, i, l, c, b) LookTarget{u"" #n, Kind::k, static_cast<void*>(&Custom##n)},
const LookTarget kAllTargets[] = {VR_CUSTOM_VALUES(VR_ANY_TARGET)};
#undef VR_ANY_TARGET

// The search is exact in case and throws for an unknown name. The target of the returned entry is
// not null, even for values whose entry in kLookTargets is.
const LookTarget& TargetOf(std::u16string_view name) {
  for (const auto& t : kAllTargets)
    if (t.name == name) return t;
  throw ERegistryException(u"No look value '" + std::u16string(name) + u"'");
}

// The names of the two values that hold one colour, once as text and once as an integer.
struct ColourPair {
  std::u16string_view text, number;
};
#define VR_PAIR(t, i) ColourPair{u"" #t, u"" #i},
constexpr ColourPair kColourPairs[] = {VR_COLOUR_PAIRS(VR_PAIR)};
#undef VR_PAIR

// Gives null when the name is not the text half of a pair; the integer half is not found here but
// by IsTwin.
const ColourPair* PairOfText(std::u16string_view name) {
  for (const auto& p : kColourPairs)
    if (p.text == name) return &p;
  return nullptr;
}

bool IsTwin(std::u16string_view name) {
  for (const auto& p : kColourPairs)
    if (p.number == name) return true;
  return false;
}

// Two missing values are equal, a missing and a present one are not. The type is compared too, so
// a value rewritten with another type counts as changed.
bool Same(const std::optional<RegValue>& a, const std::optional<RegValue>& b) {
  if (!a || !b) return !a && !b;
  return a->type == b->type && a->text == b->text && a->number == b->number && a->bytes == b->bytes;
}

// The colours picked and not saved: what the store held for the pair at the pick, by the
// key and the text value's name (lower case).
struct PickedFrom {
  std::optional<RegValue> text, number;
};
// One map serves all stores of the process. The ids contain the full key path, which keeps the
// picks of stores with different base names apart.
std::map<std::u16string, PickedFrom>& Picks() {
  static std::map<std::u16string, PickedFrom> picks;
  return picks;
}
// Lower case makes the id independent of spelling, as registry names are. Base name App and
// HColorStart give "software\app64\custom\hcolorstart".
std::u16string PickId(std::u16string_view key, std::u16string_view textName) {
  return AsciiLowerCase(std::u16string(key) + u"\\" + std::u16string(textName));
}

// A certificate page value and its default. The _Checked states are kept as the texts True and
// False, unlike the Booleans of Custom, which are numbers.
struct SelfCertRow {
  std::u16string_view name;
  Kind kind;  // Text or Integer
  std::u16string_view text;
  int32_t number;
};

constexpr SelfCertRow kSelfCertRows[] = {
    {u"AutoOrderComplete_Checked", Kind::Text, u"True", 0},
    {u"CACertFile_Text", Kind::Text, u"", 0},
    {u"CAPkeyFile_Text", Kind::Text, u"", 0},
    {u"CAPkeyPw_Text", Kind::Text, u"", 0},
    {u"CertAddress_Text", Kind::Text, u"", 0},
    {u"CertCommonName_Text", Kind::Text, u"", 0},
    {u"CertContactEmail_Text", Kind::Text, u"", 0},
    {u"CertCountry_Text", Kind::Text, u"", 0},
    {u"CertLocality_Text", Kind::Text, u"", 0},
    {u"CertOrganization_Text", Kind::Text, u"", 0},
    {u"CertOrganizationalUnit_Text", Kind::Text, u"", 0},
    {u"CertState_Text", Kind::Text, u"", 0},
    {u"OAuthWebIP_Text", Kind::Text, u"", 0},
    {u"OwnCACertDir_Text", Kind::Text, u"", 0},
    {u"KeyCertSANGrid", Kind::Text, u"", 0},
    {u"CertOutFmtP12_Checked", Kind::Text, u"True", 0},
    {u"CertOutFmtSep_Checked", Kind::Text, u"False", 0},
    {u"CertSerNumType_ItemIndex", Kind::Integer, u"", 0},
    {u"CertSignDigestType_ItemIndex", Kind::Integer, u"", 2},
    {u"CertValidity_Text", Kind::Text, u"366", 0},
    {u"PrivKeyCipher_ItemIndex", Kind::Integer, u"", 1},
    {u"PrivKeyPassword_Text", Kind::Text, u"", 0},  // DefaultPrivKeyPassword
    {u"PrivKeyType_ItemIndex", Kind::Integer, u"", 1},
    {u"SelfSignedCA_Checked", Kind::Text, u"True", 0},
    {u"CertPwPemKeys_Checked", Kind::Text, u"False", 0},
    {u"CertPwPkcs12_Checked", Kind::Text, u"True", 0},
    {u"CertWindowsStore_Checked", Kind::Text, u"False", 0},
    {u"CertMsStoreLoc_ItemIndex", Kind::Integer, u"", 1},
    {u"Top", Kind::Integer, u"", 304},
    {u"Left", Kind::Integer, u"", 520},
    {u"Width", Kind::Integer, u"", 879},
    {u"Height", Kind::Integer, u"", 471},
};

RegValue Text(std::u16string_view s) {
  RegValue v;
  v.type = RegType::String;
  v.text = std::u16string(s);
  return v;
}

// A negative number keeps its bits: -1 is stored as 0xFFFFFFFF, and the cast in IntegerOf turns it
// back into -1.
RegValue Number(int32_t n) {
  RegValue v;
  v.type = RegType::DWord;
  v.number = static_cast<uint32_t>(n);
  return v;
}

// Booleans take the number branch, since ReadBool expects a DWORD.
RegValue DefaultOf(const Row& r) {
  if (r.kind == Kind::Text) return Text(r.text);
  return Number(r.number);
}

// clear() only sets the size to 0 and leaves the bytes in the buffer. Writing through a volatile
// pointer keeps the compiler from dropping the zeroing as dead stores.
void Wipe(std::vector<uint8_t>& v) {
  volatile uint8_t* p = v.data();
  for (size_t i = 0; i < v.size(); ++i) p[i] = 0;
  v.clear();
}

void Wipe(std::u16string& s) {
  volatile char16_t* p = s.data();
  for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

constexpr std::u16string_view kCustom = u"Custom";
constexpr std::u16string_view kSelfCert = u"SelfCert";
constexpr std::u16string_view kUpdate = u"Update";

}  // namespace

SettingsStore::SettingsStore(IRegistry& registry, IDataProtection& protection, std::u16string exeBaseName)
    : reg_(registry), protection_(protection), base_(std::move(exeBaseName)) {}

// Base name App and subkey Custom give "Software\App64\Custom".
std::u16string SettingsStore::KeyPath(std::u16string_view subkey) const {
  return u"Software\\" + base_ + u"64\\" + std::u16string(subkey);
}

// A value of any type counts as present, so one with an unexpected type stays as it is and shows
// up as an exception at the load.
void SettingsStore::WriteCustomDefaults() {
  auto key = KeyPath(kCustom);
  if (!reg_.OpenKey(key)) return;
  for (const auto& r : kCustomRows)
    if (!reg_.Read(key, r.name)) reg_.Write(key, r.name, DefaultOf(r));
}

namespace {

std::u16string TextOf(const std::optional<RegValue>& v, std::u16string_view name) {
  if (!v) return {};
  if (v->type != RegType::String)
    throw ERegistryException(u"Invalid data type for '" + std::u16string(name) + u"'");
  return v->text;
}

// A look value the menus cannot draw is refused when it is read: the side bars' widths.
int32_t Bounded(std::u16string_view name, int32_t v) {
  // The limits go by value name alone; other names pass unchanged.
  if (name != u"ReadSpinEditLeftBarWidth" && name != u"ReadSpinEditRightBarWidth") return v;
  // Both ends are allowed, so a width of 0 is valid.
  if (v >= 0 && v <= TBcBar::kMaxWidth) return v;
  throw ERegistryException(u"Invalid value " + Utf8ToUtf16(std::to_string(v)) + u" for '" + std::u16string(name) +
                           u"': 0 to " + Utf8ToUtf16(std::to_string(TBcBar::kMaxWidth)) + u" pixels");
}

// A missing value throws here, whereas TextOf turns it into an empty text. Every integer read
// passes through Bounded, so a bar width out of range throws as well.
int32_t IntegerOf(const std::optional<RegValue>& v, std::u16string_view name) {
  if (!v || v->type != RegType::DWord)
    throw ERegistryException(u"Invalid data type for '" + std::u16string(name) + u"'");
  return Bounded(name, static_cast<int32_t>(v->number));
}

}  // namespace

// values[i] holds what the store has for row i once the defaults are in, and known[i] tells
// whether that can be relied on without another read. If a value throws during the load, the
// variables before it are already replaced and those after it keep their old contents.
void SettingsStore::WriteDefaultsAndLoadLook() {
  // What the defaults pass read or wrote is what the load would read again at once.
  const auto key = KeyPath(kCustom);
  // The result is kept instead of returning at once, because the SelfCert defaults are written
  // even when the Custom key cannot be opened.
  const bool open = reg_.OpenKey(key);
  std::vector<std::optional<RegValue>> values(std::size(kCustomRows));
  std::vector<bool> known(std::size(kCustomRows), false);
  if (open) {
    for (size_t i = 0; i < std::size(kCustomRows); ++i) {
      const Row& r = kCustomRows[i];
      values[i] = reg_.Read(key, r.name);
      known[i] = true;
      if (values[i]) continue;
      RegValue def = DefaultOf(r);
      if (reg_.Write(key, r.name, def)) values[i] = std::move(def);
      else known[i] = false;  // read again below, as it then stands
    }
  }
  // Done before any look variable is assigned: a bad look value throws further down, and the
  // SelfCert defaults would then stay unwritten.
  WriteSelfCertDefaults();
  if (!open) return;
  // A full load takes the stored colours, which ends every pick made for this key.
  ForgetPicks();
  for (size_t i = 0; i < std::size(kLookTargets); ++i) {
    const LookTarget& t = kLookTargets[i];
    if (!t.target) continue;
    // Reached only for a row whose default could not be written. If the value is still missing, a
    // text becomes empty and a number throws.
    if (!known[i]) values[i] = reg_.Read(key, t.name);
    switch (t.kind) {
      case Kind::Text: *static_cast<std::u16string*>(t.target) = TextOf(values[i], t.name); break;
      case Kind::Integer: *static_cast<int32_t*>(t.target) = IntegerOf(values[i], t.name); break;
      case Kind::Boolean: *static_cast<bool*>(t.target) = IntegerOf(values[i], t.name) != 0; break;
    }
  }
  // The integer twins the look does not read go with their texts.
  for (size_t i = 0; i < std::size(kLookTargets); ++i) {
    const LookTarget& t = kLookTargets[i];
    // Picks the integer halves of colour pairs that the first loop passed over. Their target in
    // this table is null, so the variable has to come from TargetOf.
    if (t.target || t.kind != Kind::Integer || !IsTwin(t.name)) continue;
    if (!known[i]) values[i] = reg_.Read(key, t.name);
    // More lenient than the first loop: a twin that is missing or not a DWORD leaves its variable
    // alone instead of throwing.
    if (values[i] && values[i]->type == RegType::DWord)
      *static_cast<int32_t*>(TargetOf(t.name).target) = static_cast<int32_t>(values[i]->number);
  }
}

// Fills in only what is missing. If protecting a pass phrase fails, nothing is written for it, so
// the value stays missing and the next call tries again.
void SettingsStore::WriteSelfCertDefaults() {
  auto key = KeyPath(kSelfCert);
  if (!reg_.OpenKey(key)) return;
  for (const auto& r : kSelfCertRows) {
    if (reg_.Read(key, r.name)) continue;
    if (IsProtectedName(r.name)) {
      // The table row has an empty text for the private key; its default comes from the variable
      // as it stands at this call.
      WriteProtected(key, r.name, r.name == u"PrivKeyPassword_Text" ? std::u16string_view(DefaultPrivKeyPassword) : r.text);
    } else {
      reg_.Write(key, r.name, r.kind == Kind::Text ? Text(r.text) : Number(r.number));
    }
  }
}

// Overwrites the stored colours without looking at them first. Only the store changes; the look
// variables follow at the next load.
void SettingsStore::WriteDefaultCustomColors() {
  auto key = KeyPath(kCustom);
  if (!reg_.OpenKey(key)) return;
  for (const auto& r : kCustomRows) {
    if (!r.colorReset) continue;
    RegValue v = DefaultOf(r);
    // The colour reset gives the bars other colours than the first start.
    if (r.name == u"ReadLeftColorBarEnd") v = Number(14968347);
    // This text and the number below are one colour in two forms: 0xEEEEEE is 15658734. Change
    // them together, or the pair no longer agrees.
    if (r.name == u"RightColorBarStart" || r.name == u"RightColorBarEnd") v = Text(u"$00EEEEEE");
    if (r.name == u"ReadRightColorBarStart" || r.name == u"ReadRightColorBarEnd") v = Number(15658734);
    reg_.Write(key, r.name, v);
  }
}

// Like the colour reset this overwrites, but with the plain table defaults.
void SettingsStore::WriteDefaultBarSettings() {
  auto key = KeyPath(kCustom);
  if (!reg_.OpenKey(key)) return;
  for (const auto& r : kCustomRows)
    if (r.barReset) reg_.Write(key, r.name, DefaultOf(r));
}

namespace {

// The read comes before the assignment, so a value that throws leaves its variable with the old
// contents.
void LoadInto(SettingsStore& store, const LookTarget& t) {
  switch (t.kind) {
    case Kind::Text: *static_cast<std::u16string*>(t.target) = store.ReadString(u"Custom", t.name); break;
    case Kind::Integer: *static_cast<int32_t*>(t.target) = Bounded(t.name, store.ReadInteger(u"Custom", t.name)); break;
    case Kind::Boolean: *static_cast<bool*>(t.target) = store.ReadBool(u"Custom", t.name); break;
  }
}

}  // namespace

void SettingsStore::LoadCustomSettings() {
  const auto key = KeyPath(kCustom);
  // Without the key nothing is touched: the variables and the picks stay as they are.
  if (!reg_.OpenKey(key)) return;
  ForgetPicks();
  for (const auto& t : kLookTargets)
    if (t.target) LoadInto(*this, t);
  // The integer twins the look does not read go with their texts, so that the two forms a
  // save writes from the variables stay one colour.
  for (const auto& t : kLookTargets) {
    if (t.target || t.kind != Kind::Integer || !IsTwin(t.name)) continue;
    auto v = reg_.Read(key, t.name);
    // The null target of this entry cannot be written, so the variable is looked up by name in the
    // table that has them all.
    if (v && v->type == RegType::DWord) *static_cast<int32_t*>(TargetOf(t.name).target) = static_cast<int32_t>(v->number);
  }
}

// Loads the listed values only. For a colour it is enough to list the text name, since the integer
// twin is found through kColourPairs.
void SettingsStore::LoadTrayMenuLook() {
  static constexpr std::u16string_view kNames[] = {
      u"StyleMenuItems", u"HotKeysLeft", u"HotKeysRight",
      u"HColorStart", u"HColorEnd", u"StyleHighLight", u"FontColorHighlight", u"ColorBckgStart", u"ColorBckgEnd",
      u"StyleBckg", u"FontColorBckg", u"GradientSeparatorStart", u"GradientSeparatorEnd", u"FontColorSeparator",
      u"RightSeparatorFontName", u"RightSeparatorFontSize", u"RightSeparatorFontStyle", u"StyleLineSeparator",
      u"StyleTextSeparator", u"StyleLineRightColorSeparator", u"GradientLineSeparatorStart",
      u"GradientLineSeparatorEnd",
      u"HColorStartLeft", u"HColorEndLeft", u"StyleHighLightLeft", u"FontColorHighlightLeft", u"ColorBckgStartLeft",
      u"ColorBckgEndLeft", u"StyleBckgLeft", u"FontColorBckgLeft", u"GradientSeparatorStartLeft",
      u"GradientSeparatorEndLeft", u"FontColorSeparatorLeft", u"LeftSeparatorFontName", u"LeftSeparatorFontSize",
      u"LeftSeparatorFontStyle", u"StyleLineSeparatorLeft", u"StyleTextSeparatorLeft",
      u"StyleLineLeftColorSeparator", u"GradientLineSeparatorStartLeft", u"GradientLineSeparatorEndLeft"};
  if (!reg_.OpenKey(KeyPath(kCustom))) return;
  for (const auto& t : kLookTargets) {
    // Values without a target are passed over even when they are listed.
    if (!t.target || std::find(std::begin(kNames), std::end(kNames), t.name) == std::end(kNames)) continue;
    // A colour comes with its integer twin; a pick of it stands unless the store changed since.
    if (const ColourPair* p = PairOfText(t.name)) TakeColour(p->text, p->number, true);
    else LoadInto(*this, t);
  }
}

// Both names are resolved first, so an unknown one throws before a pick is recorded or a variable
// changes.
void SettingsStore::PickLookColour(std::u16string_view textName, std::u16string_view intName, int32_t colour) {
  const LookTarget& text = TargetOf(textName);
  const LookTarget& number = TargetOf(intName);
  const auto key = KeyPath(kCustom);
  // Remembers the stored pair, not the picked colour, for TakeColour to compare with later. A
  // second pick of the same colour replaces the entry and so compares with the store as of that
  // second pick.
  Picks()[PickId(key, textName)] = PickedFrom{reg_.Read(key, textName), reg_.Read(key, intName)};
  *static_cast<std::u16string*>(text.target) = ColorToHexText(colour);
  *static_cast<int32_t*>(number.target) = colour;
}

void SettingsStore::LoadLookColour(std::u16string_view textName, std::u16string_view intName) {
  TakeColour(textName, intName, false);
}

// With keepPick, a stored pair that equals the one remembered at the pick means nobody edited it,
// and the variables keep the picked colour. Example: the store held $00FFFFFF at the pick; while
// it still does, a popup changes nothing, but once it holds $00000000 the pick is dropped and
// black is loaded.
void SettingsStore::TakeColour(std::u16string_view textName, std::u16string_view intName, bool keepPick) {
  const auto key = KeyPath(kCustom);
  auto text = reg_.Read(key, textName);
  auto number = reg_.Read(key, intName);
  auto& picks = Picks();
  auto pick = picks.find(PickId(key, textName));
  if (pick != picks.end()) {
    if (keepPick && Same(pick->second.text, text) && Same(pick->second.number, number)) return;
    // The pick ends before the values are checked, so it is gone even if a text of the wrong type
    // throws below.
    picks.erase(pick);
  }
  *static_cast<std::u16string*>(TargetOf(textName).target) = TextOf(text, textName);
  if (number && number->type == RegType::DWord)
    *static_cast<int32_t*>(TargetOf(intName).target) = static_cast<int32_t>(number->number);
}

// The prefix ends in a backslash, so only ids directly under this store's Custom key match and
// picks of other base names stay. erase returns the next iterator, which keeps the loop valid
// while entries go.
void SettingsStore::ForgetPicks() {
  const std::u16string prefix = AsciiLowerCase(KeyPath(kCustom) + u"\\");
  auto& picks = Picks();
  for (auto it = picks.begin(); it != picks.end();)
    it = it->first.compare(0, prefix.size(), prefix) == 0 ? picks.erase(it) : std::next(it);
}

void SettingsStore::LoadLeftSeparatorFont() {
  if (!reg_.OpenKey(KeyPath(kCustom))) return;
  // 13 is the length of "LeftSeparator" and must change with it. substr gives a shorter name back
  // whole, so short names simply do not match.
  for (const auto& t : kLookTargets)
    if (t.target && t.name.substr(0, 13) == u"LeftSeparator") LoadInto(*this, t);
}

void SettingsStore::LoadRightSeparatorFont() {
  if (!reg_.OpenKey(KeyPath(kCustom))) return;
  // The same prefix test, with 14 characters for "RightSeparator".
  for (const auto& t : kLookTargets)
    if (t.target && t.name.substr(0, 14) == u"RightSeparator") LoadInto(*this, t);
}

// Off is stored by deleting the value, so a store that never had it reads as off.
void SettingsStore::SetQuietMode(bool enable) {
  auto key = KeyPath(kCustom);
  if (!reg_.OpenKey(key)) return;
  if (enable) reg_.Write(key, u"QuietMode", Text(u"True"));
  else reg_.Delete(key, u"QuietMode");
}

bool SettingsStore::IsQuietMode() {
  auto key = KeyPath(kCustom);
  if (!reg_.OpenKey(key)) return false;
  auto v = reg_.Read(key, u"QuietMode");
  // Only the text True in exactly this spelling means on; "true" or a DWORD 1 reads as off,
  // without an exception.
  return v && v->type == RegType::String && v->text == u"True";
}

// Stored like the quiet mode, with off as a missing value, but under the Update subkey.
void SettingsStore::SetCheckUpdate(bool enable) {
  auto key = KeyPath(kUpdate);
  if (!reg_.OpenKey(key)) return;
  if (enable) reg_.Write(key, u"CheckUpdate", Text(u"True"));
  else reg_.Delete(key, u"CheckUpdate");
}

bool SettingsStore::IsCheckUpdate() {
  auto key = KeyPath(kUpdate);
  if (!reg_.OpenKey(key)) return false;
  auto v = reg_.Read(key, u"CheckUpdate");
  return v && v->type == RegType::String && v->text == u"True";
}

// Not for the pass phrases: their binary values throw here, and ReadSelfCertText is the way to
// read them.
std::u16string SettingsStore::ReadString(std::u16string_view subkey, std::u16string_view name) {
  return TextOf(reg_.Read(KeyPath(subkey), name), name);
}

int32_t SettingsStore::ReadInteger(std::u16string_view subkey, std::u16string_view name) {
  return IntegerOf(reg_.Read(KeyPath(subkey), name), name);
}

bool SettingsStore::ReadBool(std::u16string_view subkey, std::u16string_view name) {
  return ReadInteger(subkey, name) != 0;
}

// True for a value of any type, so the typed reads can still throw after it.
bool SettingsStore::ValueExists(std::u16string_view subkey, std::u16string_view name) {
  return reg_.Read(KeyPath(subkey), name).has_value();
}

// Pass phrases are handed on to the protected path, so a general write to SelfCert does not store
// them as plain text.
void SettingsStore::WriteString(std::u16string_view subkey, std::u16string_view name, std::u16string_view value) {
  if (subkey == kSelfCert && IsProtectedName(name)) {
    WriteSelfCertText(name, value);
    return;
  }
  reg_.Write(KeyPath(subkey), name, Text(value));
}

void SettingsStore::WriteInteger(std::u16string_view subkey, std::u16string_view name, int32_t value) {
  reg_.Write(KeyPath(subkey), name, Number(value));
}

void SettingsStore::WriteBool(std::u16string_view subkey, std::u16string_view name, bool value) {
  reg_.Write(KeyPath(subkey), name, Number(value ? 1 : 0));
}

// Case is ignored because registry value names ignore it: another spelling reaches the same value
// and needs the same protection.
bool SettingsStore::IsProtectedName(std::u16string_view name) {
  return SameTextAscii(name, u"PrivKeyPassword_Text") || SameTextAscii(name, u"CAPkeyPw_Text");
}

// Names that are not protected follow ReadString: missing gives empty, another type throws.
std::u16string SettingsStore::ReadSelfCertText(std::u16string_view name) {
  auto key = KeyPath(kSelfCert);
  if (IsProtectedName(name)) return ReadProtected(key, name);
  return ReadString(kSelfCert, name);
}

void SettingsStore::WriteSelfCertText(std::u16string_view name, std::u16string_view value) {
  auto key = KeyPath(kSelfCert);
  if (IsProtectedName(name)) WriteProtected(key, name, value);
  else reg_.Write(key, name, Text(value));
}

// A protected pass phrase is a binary value holding the protected UTF-16LE text; an empty
// pass phrase is an empty binary value. A text value found there (kept in the clear by an
// older version) is read once and stored protected.
std::u16string SettingsStore::ReadProtected(std::u16string_view key, std::u16string_view name) {
  auto v = reg_.Read(key, name);
  if (!v) return {};
  if (v->type == RegType::String) {
    std::u16string clear = v->text;
    // The copy is taken first, because Wipe also empties the string.
    Wipe(v->text);
    // If protecting fails, the stored value stays as it was and the next read tries again; the
    // caller gets the pass phrase either way.
    WriteProtected(key, name, clear);
    return clear;
  }
  if (v->type != RegType::Binary) throw ERegistryException(u"Invalid data type for '" + std::u16string(name) + u"'");
  if (v->bytes.empty()) return {};
  auto clear = protection_.Unprotect(v->bytes);
  // Data that cannot be unprotected reads as an empty pass phrase, not as an error.
  if (!clear) return {};
  std::u16string out;
  // Puts the low byte first, mirroring WriteProtected: the bytes AC 20 give 0x20AC. The i + 1
  // bound leaves out an odd last byte.
  for (size_t i = 0; i + 1 < clear->size(); i += 2)
    out.push_back(static_cast<char16_t>((*clear)[i] | ((*clear)[i + 1] << 8)));
  Wipe(*clear);
  return out;
}

// An empty value skips the protection and is written as zero bytes, which ReadProtected returns as
// empty without unprotecting. False means that protecting or writing failed; when protecting
// fails, the old value is untouched.
bool SettingsStore::WriteProtected(std::u16string_view key, std::u16string_view name, std::u16string_view value) {
  RegValue v;
  v.type = RegType::Binary;
  if (!value.empty()) {
    std::vector<uint8_t> clear;
    // The full size is reserved up front so that push_back does not reallocate, which would leave
    // unwiped copies of the pass phrase in freed memory.
    clear.reserve(value.size() * 2);
    for (char16_t c : value) {
      clear.push_back(static_cast<uint8_t>(c & 0xFF));
      clear.push_back(static_cast<uint8_t>(c >> 8));
    }
    auto blob = protection_.Protect(clear);
    // Wiped before the result is tested, so both ways out leave no clear bytes in this buffer.
    Wipe(clear);
    if (!blob) return false;  // never fall back to the clear text
    v.bytes = std::move(*blob);
  }
  return reg_.Write(key, name, v);
}

uint16_t SettingsStore::ReadPort(std::u16string_view name, uint16_t def) {
  auto v = reg_.Read(KeyPath(kUpdate), name);
  // The range is checked before the cast, which would otherwise wrap: 65616 would become port 80.
  // Zero, a larger number or another type gives the default.
  if (v && v->type == RegType::DWord && v->number > 0 && v->number < 65536) return static_cast<uint16_t>(v->number);
  return def;
}

// A missing, empty or mistyped value falls back to the default host, so this does not throw for a
// wrong type as ReadString does.
std::u16string SettingsStore::UpdateHost() {
  auto v = reg_.Read(KeyPath(kUpdate), u"UpdateHost");
  return v && v->type == RegType::String && !v->text.empty() ? v->text : std::u16string(kDefaultUpdateHost);
}

uint16_t SettingsStore::UpdatePort() { return ReadPort(u"UpdatePort", 80); }

uint16_t SettingsStore::UpdateHttpsPort() { return ReadPort(u"UpdateHttpsPort", 443); }

// Falls back in the same way as UpdateHost.
std::u16string SettingsStore::DownloadHost() {
  auto v = reg_.Read(KeyPath(kUpdate), u"DownloadHost");
  return v && v->type == RegType::String && !v->text.empty() ? v->text : std::u16string(kDefaultDownloadHost);
}

uint16_t SettingsStore::DownloadPort() { return ReadPort(u"DownloadPort", 443); }

// The same fallback again, with its own default host.
std::u16string SettingsStore::ExternalIpHost() {
  auto v = reg_.Read(KeyPath(kUpdate), u"ExternalIpHost");
  return v && v->type == RegType::String && !v->text.empty() ? v->text : std::u16string(kDefaultExternalIpHost);
}

uint16_t SettingsStore::ExternalIpPort() { return ReadPort(u"ExternalIpPort", 443); }

}  // namespace vr::shell
