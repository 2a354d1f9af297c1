/*
 * Supplies the options window's fixed data (tabs, proverbs) and the logic behind its controls,
 * kept apart from the controls themselves. Settings go through a SettingsStore: one function loads
 * the general options, another writes them and then copies the stored look values into the tray's
 * shared variables, so the running menus follow only what was really saved. Functions that depend
 * on the registry, a file or the network return a fallback, an empty optional or false where the
 * source gives nothing, and the caller keeps what it had. The rest is plain calculation: checking
 * the day count, centring the window, and joining and counting the certificate name list.
 */
#include "options/options_form.hpp"

#include "shell/tray_drawing.hpp"

#include "platform/strings.hpp"

namespace vr::options {

// No function below reads or writes these variables; results such as the external address text or
// the proverb index are returned, and storing them is the caller's task.
int AboutDiagOpen = 0;
bool TaskScheduler2InUse = false;
int InternetOnlineIPv4 = 0;
int InternetOnlineIPv6 = 0;
std::u16string ExternalIpText;
std::u16string CertWorkFolder;
bool MouseButtonsSwapped = false;
int ProverbIndex = 0;

namespace {
// Both names serve twice: KeyPath turns them into the path tested with OpenKey, and the store's
// own reads and writes take them as the key.
constexpr std::u16string_view kCustom = u"Custom";
constexpr std::u16string_view kSelfCert = u"SelfCert";
}  // namespace

// The rows stand in the order of OptionsTabId and number kOptionsTabCount, so a new tab has to be
// added in all three places. Each icon number equals the row's position.
const std::vector<OptionsTab>& OptionsTabs() {
  static const std::vector<OptionsTab> tabs = {
      {u"Vantorel", kClMoneyGreen, 0},       {u"What's New", 5487609u, 1},
      {u"License", kClSilver, 2},            {u"Update", kClMoneyGreen, 3},
      {u"Apps", kClSkyBlue, 4},              {u"Options", 4961480u, 5},
      {u"Custom Items", 3312790u, 6},        {u"Custom Separator", 3310220u, 7},
      {u"Custom Bar", 5281440u, 8},          {u"Scheduler", kClMoneyGreen, 9},
      {u"Self Signed", std::nullopt, 10},    {u"Let's Encrypt", std::nullopt, 11},
  };
  return tabs;
}

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<std::u16string>& Proverbs() {
  static const std::vector<std::u16string> p = {
      u"A friend is not so soon gotten as lost.",
      u"A bird in the hand is worth two in the bush.",
      u"Bacchus has drowned more men, than Neptune.",
      u"Better late than never.",
      u"Curiosity killed the cat.",
      u"Desperate diseases require desperate remedies.",
      u"Eat, drink and be merry.",
      u"Great minds think alike.",
      u"He that goes a borrowing, goes a sorrowing.",
      u"Knowledge is power.",
      u"Little brooks make great rivers.",
      u"Man does what he can, but God what he will.",
      u"Never say never.",
      u"Never put off to tomorrow what can be done today.",
      u"No news is good news.",
      u"Out of sight, out of mind.",
      u"Shameless craving must have a shameful nay.",
      u"Sufficient unto the day is the evil thereof.",
      u"Triumph without peril brings no glory.",
      u"Things hardly attained, are long retained.",
      u"Two heads are better than one.",
      u"United we stand, divided we fall.",
      u"Time and tie wait for no man.",
      u"There are none so deaf as those who will not hear.",
      u"Speech is silver, but silence is golden.",
      u"Revenge is a dish best savored cold.",
      u"Never praise a ford, till you get over.",
  };
  return p;
}

int ChooseProverbIndex(std::mt19937& rng) {
  // Both bounds of this distribution are inclusive, hence the minus one: 27 proverbs give 0 to 26.
  std::uniform_int_distribution<int> d(0, static_cast<int>(Proverbs().size()) - 1);
  return d(rng);
}

std::u16string MakeInternalVersionText(std::u16string_view fileVersion) {
  return u"Release Version " + std::u16string(fileVersion) + u" 64 Bits";
}

std::u16string LoadChangeLog(IFilePort& files, const std::u16string& programFolder) {
  // The two parts are joined as they are, so programFolder must already end with a path delimiter.
  const std::u16string path = programFolder + std::u16string(kChangeLogFileName);
  std::string bytes;
  bool exists = false;
  try {
    exists = files.ReadAll(path, bytes);
  } catch (const Exception&) {
    return u"";  // there but unreadable: shown empty, never replaced
  }
  if (exists) {
    std::string_view b(bytes);
    // Only the UTF-8 byte order mark selects UTF-8, and it is cut off before the conversion; text
    // without it is taken as 8-bit text in the system's code page.
    if (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF") return Utf8ToUtf16(b.substr(3));
    return AnsiToUtf16(b);
  }
  // Reached only when ReadAll reported the file absent without throwing, so an existing change log
  // is not overwritten here.
  std::u16string text(kChangeLogMissingLine);
  try {
    files.WriteAtomic(path, Utf16ToAnsi(text) + "\r\n");
  } catch (const Exception&) {
    // A folder that cannot be written: the text is still shown.
  }
  return text;
}

// The visible lines are the key names of the section, not its values. Writing the placeholder
// first means the section exists by the time it is read; with custom set, the other keys of the
// section stay and are listed too.
std::vector<std::u16string> SwitchAboutBox(MemIniFile& ini, bool custom) {
  if (custom || !ini.SectionExists(kAboutTextSection)) {
    ini.WriteString(kAboutTextSection, kAboutTextPlaceholder, u"");
    ini.UpdateFile();
  }
  std::vector<std::u16string> lines;
  for (const auto& entry : ini.ReadSectionValues(kAboutTextSection)) {
    // Entries come as "key=value" and are cut at the first equals sign, so "a=b=c" shows as "a";
    // an entry without one is shown whole.
    size_t eq = entry.find(u'=');
    lines.push_back(eq == std::u16string::npos ? entry : entry.substr(0, eq));
  }
  return lines;
}

std::optional<std::u16string> DecideExternalIpText(NetworkProbeState probe,
                                                   const std::function<bool()>& refreshAndConnected,
                                                   const std::function<std::u16string()>& getExternalIp) {
  // The order matters: an offline probe settles the text without running either callback, and the
  // address service is asked only after the snapshot reports a connection. Online by the probe but
  // not connected gives nullopt.
  if (!TakesNetworkSnapshot(probe)) return std::u16string(kServiceNetworkNotAvailable);
  if (refreshAndConnected()) return getExternalIp();
  return std::nullopt;
}

namespace {

// Turns a read that throws into nullopt, so that one missing value does not stop the reading of
// the others.
std::optional<int32_t> TryReadInteger(shell::SettingsStore& store, std::u16string_view key, std::u16string_view name) {
  try {
    return store.ReadInteger(key, name);
  } catch (const Exception&) {
    return std::nullopt;
  }
}

}  // namespace

GeneralOptions ReadGeneralOptions(shell::IRegistry& registry, shell::SettingsStore& store, GeneralOptions current) {
  // Starting from the current values lets each setting that cannot be read keep what its control
  // shows.
  GeneralOptions out = current;
  if (registry.OpenKey(store.KeyPath(kCustom))) {
    if (auto v = TryReadInteger(store, kCustom, u"StyleMenuItems")) out.styleMenuItems = *v;
    if (auto v = TryReadInteger(store, kCustom, u"HotKeysLeft")) out.hotKeysLeft = *v;
    if (auto v = TryReadInteger(store, kCustom, u"HotKeysRight")) out.hotKeysRight = *v;
    if (auto v = TryReadInteger(store, kCustom, u"ReadSpinEditNbDays")) {
      // Brings a stored number into the field's range: -3 becomes 0 and 400 becomes 365. The three
      // values above are taken as stored, without a range check.
      out.nbDays = *v < kNbDaysMin ? kNbDaysMin : (*v > kNbDaysMax ? kNbDaysMax : *v);
    }
  }
  // The three switches are read even when the Custom key could not be opened.
  out.quietMode = store.IsQuietMode();
  out.notifyMe = store.IsCheckUpdate();
  // Only the exact text "True" switches this on; "true", "1" or an empty text count as off.
  out.startOnOff = store.ReadString(kCustom, u"SchedulerStartOnOff") == u"True";
  return out;
}

std::optional<int> ParseNbDays(std::u16string_view text) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (char16_t ch : text) {
    if (ch < u'0' || ch > u'9') return std::nullopt;
    value = value * 10 + (ch - u'0');
    // Checking after each digit also keeps value from overflowing, however long the text is:
    // "3650" passes 3, 36 and 365 and is refused at 3650. Leading zeros are harmless, so "007"
    // gives 7.
    if (value > kNbDaysMax) return std::nullopt;
  }
  return value;
}

bool SaveGeneralOptions(shell::IRegistry& registry, shell::SettingsStore& store, const GeneralOptions& values) {
  if (!registry.OpenKey(store.KeyPath(kCustom))) return false;
  store.WriteInteger(kCustom, u"ReadSpinEditNbDays", values.nbDays);
  store.WriteInteger(kCustom, u"StyleMenuItems", values.styleMenuItems);
  store.WriteInteger(kCustom, u"HotKeysLeft", values.hotKeysLeft);
  store.WriteInteger(kCustom, u"HotKeysRight", values.hotKeysRight);
  // The values are read back before any shared variable changes, so the tray's three settings are
  // replaced together or not at all. The day count is written but not checked this way.
  auto style = TryReadInteger(store, kCustom, u"StyleMenuItems");
  auto left = TryReadInteger(store, kCustom, u"HotKeysLeft");
  auto right = TryReadInteger(store, kCustom, u"HotKeysRight");
  if (!style || !left || !right) return false;  // written but not there: not saved
  shell::CustomStyleMenuItems = *style;
  shell::CustomHotKeysLeft = *left;
  shell::CustomHotKeysRight = *right;
  return true;
}

std::optional<SeparatorGradient> SaveOptionsSeparatorColours(int32_t styleMenuItems,
                                                             const shell::TrayMenuDrawing& drawing) {
  const auto& left = drawing.LeftSeparator;
  const auto& right = drawing.RightSeparator;
  if (styleMenuItems == 2)
    return SeparatorGradient{static_cast<int32_t>(left.start), static_cast<int32_t>(left.end),
                             static_cast<int32_t>(right.start), static_cast<int32_t>(right.end),
                             static_cast<int32_t>(right.fontColor)};
  if (styleMenuItems == 1) return SeparatorGradient{8421504, 12632256, 5570560, 16755285, 0x00FFFFFF};
  // Any other style has no separator colours to hand over.
  return std::nullopt;
}

std::optional<WindowSize> ReadSelfCertWindowSize(shell::IRegistry& registry, shell::SettingsStore& store) {
  if (!registry.OpenKey(store.KeyPath(kSelfCert))) return std::nullopt;
  auto w = TryReadInteger(store, kSelfCert, u"Width");
  auto h = TryReadInteger(store, kSelfCert, u"Height");
  // A size of zero or less counts as missing, and one bad value discards both.
  if (!w || !h || *w <= 0 || *h <= 0) return std::nullopt;
  return WindowSize{*w, *h};
}

WindowBounds CentredBounds(WindowSize size, int screenWidth, int screenHeight) {
  WindowBounds b;
  b.width = size.width;
  b.height = size.height;
  // An 864 by 440 window on a 1920 by 1080 screen gets left 528 and top 320. A window wider than
  // the screen gets a negative left, so it overhangs both sides equally.
  b.left = (screenWidth - size.width) / 2;
  b.top = (screenHeight - size.height) / 2;
  return b;
}

void WriteSelfCertWindowBounds(shell::IRegistry& registry, shell::SettingsStore& store, const WindowBounds& b) {
  if (!registry.OpenKey(store.KeyPath(kSelfCert))) return;
  store.WriteInteger(kSelfCert, u"Top", b.top);
  store.WriteInteger(kSelfCert, u"Left", b.left);
  store.WriteInteger(kSelfCert, u"Width", b.width);
  store.WriteInteger(kSelfCert, u"Height", b.height);
}

namespace {

// Treats every character up to the space as blank, control characters included.
std::u16string TrimBlanks(std::u16string_view s) {
  while (!s.empty() && s.front() <= u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() <= u' ') s.remove_suffix(1);
  return std::u16string(s);
}

}  // namespace

std::u16string CertSanGridText(const std::vector<std::u16string>& firstColumn) {
  std::u16string out;
  bool first = true;
  for (const auto& cell : firstColumn) {
    // Trimming serves only this length test; the cell is added below with its own blanks. "ab" is
    // skipped and "abc" is kept.
    if (TrimBlanks(cell).size() <= 2) continue;
    if (!first) out += u',';
    first = false;
    // Quoting keeps a comma inside an entry from being counted as a separator: the cell a"b
    // becomes "a""b".
    if (cell.find_first_of(u", \"") != std::u16string::npos) {
      out += u'"';
      for (char16_t c : cell) {
        if (c == u'"') out += u'"';
        out += c;
      }
      out += u'"';
    } else {
      out += cell;
    }
  }
  return out;
}

int CertSanGridEntryCount(std::u16string_view text) {
  if (text.empty()) return 0;
  int count = 1;
  bool quoted = false;
  for (char16_t c : text) {
    // A doubled inner quote flips the state twice and so leaves it unchanged. The text abc,"d, e"
    // therefore counts as 2 entries, because its second comma lies inside quotes.
    if (c == u'"') quoted = !quoted;
    else if (c == u',' && !quoted) ++count;
  }
  return count;
}

}  // namespace vr::options
