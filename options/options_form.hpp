// The options window as a whole (AboutDiag): its program-wide state, its twelve tabs, and what
// its creation, showing and closing read and write: the general options of the Options tab,
// the proverb of the first tab, the change log of "What's New", the Apps tab's AboutText lines,
// the window size kept in SelfCert, the external address, and Save Options.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini.hpp"
#include "shell/ports.hpp"
#include "shell/settings_store.hpp"

namespace vr::shell {
class TrayMenuDrawing;
}

namespace vr::options {

// Program-wide state of the options window. DoubleClickLock is the tray's own flag (the
// main form keeps it); closing the window clears it through the window's host.
extern int AboutDiagOpen;
extern bool TaskScheduler2InUse;
extern int InternetOnlineIPv4;
extern int InternetOnlineIPv6;
extern std::u16string ExternalIpText;
extern std::u16string CertWorkFolder;
extern bool MouseButtonsSwapped;
extern int ProverbIndex;

// The tabs in their order: caption, background colour (00BBGGRR; nullopt: the system's face
// colour) and the icon of the tab image list.
struct OptionsTab {
  const char16_t* caption;
  std::optional<uint32_t> colour;
  int icon;
};
inline constexpr uint32_t kClMoneyGreen = 0x00C0DCC0;
inline constexpr uint32_t kClSilver = 0x00C0C0C0;
inline constexpr uint32_t kClSkyBlue = 0x00F0CAA6;
enum class OptionsTabId {
  Vantorel, WhatsNew, Licences, Update, Apps, Options, CustomItems, CustomSeparator, CustomBar, Scheduler,
  SelfSigned, LetsEncrypt
};
inline constexpr int kOptionsTabCount = 12;
const std::vector<OptionsTab>& OptionsTabs();

// Window geometry in pixels at 96 dots per inch.
inline constexpr int kOptionsClientWidth = 864;
inline constexpr int kOptionsClientHeight = 440;

// The 27 proverbs of the first tab.
const std::vector<std::u16string>& Proverbs();
// A uniformly random proverb index.
int ChooseProverbIndex(std::mt19937& rng);

// "Release Version " + file version + " 64 Bits".
std::u16string MakeInternalVersionText(std::u16string_view fileVersion);

// The change log: "changelog.txt" in the program's folder. A missing file is created (8-bit
// text) with one line saying so; the text shown is returned in both cases.
inline constexpr std::u16string_view kChangeLogFileName = u"changelog.txt";
inline constexpr std::u16string_view kChangeLogMissingLine =
    u"The changelog.txt file was not found. Replace this file with another one of the same name.";
std::u16string LoadChangeLog(IFilePort& files, const std::u16string& programFolder);

// SwitchAboutBox: the Apps tab's lines from the .ini file's AboutText section. With custom
// set, or without the section, the placeholder key is written and the file saved first.
inline constexpr std::u16string_view kAboutTextSection = u"AboutText";
inline constexpr std::u16string_view kAboutTextPlaceholder =
    u"Enter your application information in the AboutText section.";
std::vector<std::u16string> SwitchAboutBox(MemIniFile& ini, bool custom);

// FormCreate step 16: the external address text. nullopt leaves ExternalIpText as it was.
inline constexpr std::u16string_view kServiceNetworkNotAvailable = u"Service Network Not Available";
struct NetworkProbeState {
  int onlineIPv4 = 0;
  int onlineIPv6 = 0;
};
// refreshAndConnected takes the snapshot and says whether the internet is connected;
// getExternalIp asks the external-address service. Neither runs when the probe said offline.
std::optional<std::u16string> DecideExternalIpText(NetworkProbeState probe,
                                                   const std::function<bool()>& refreshAndConnected,
                                                   const std::function<std::u16string()>& getExternalIp);
// True when the adapter snapshot is to be taken (the probe found the network online).
inline bool TakesNetworkSnapshot(NetworkProbeState probe) { return probe.onlineIPv4 == 1 || probe.onlineIPv6 == 1; }

// The Options tab's controls.
struct GeneralOptions {
  int hotKeysLeft = 0;      // Rad_GrpHotkeysLeft: "Disabled", "Manuel", "Automatic"
  int hotKeysRight = 0;     // Rad_GrpHotKeysRight
  int styleMenuItems = 2;   // Rad_GrpMenuItems
  int nbDays = 0;           // SpinEdit_NbDays, 0 to 365
  bool quietMode = false;   // Check_QuietMode
  bool notifyMe = false;    // Check_NotifyMe
  bool startOnOff = false;  // Check_StartOnOff
};
inline constexpr int kNbDaysMin = 0, kNbDaysMax = 365;
// What the "Check for updates every" field shows, as Save Options takes it: a whole number
// from 0 to 365, blanks around it allowed; nullopt for any other text.
std::optional<int> ParseNbDays(std::u16string_view text);
inline constexpr std::u16string_view kNbDaysRefused =
    u"The number of days between update checks must be a whole number from 0 to 365.";

// FormCreate steps 7 and 10 for the Options tab: the four values from Custom (the controls keep
// `current` where the key cannot be opened or a value is missing), then the three switches.
GeneralOptions ReadGeneralOptions(shell::IRegistry& registry, shell::SettingsStore& store, GeneralOptions current);

// btn_SaveOptionClick step 2: writes ReadSpinEditNbDays, StyleMenuItems, HotKeysLeft,
// HotKeysRight and reads the last three back into their look variables. False (nothing
// written) when Custom cannot be opened.
bool SaveGeneralOptions(shell::IRegistry& registry, shell::SettingsStore& store, const GeneralOptions& values);

// btn_SaveOptionClick step 3: the separator colours given to the two tray menus.
struct SeparatorGradient {
  int32_t leftStart, leftEnd, rightStart, rightEnd, fontColour;
};
// Style 2: the colours the tray menus' drawing last converted from the stored colour texts (what
// a menu shows until the reload; the texts' integer twins may differ); style 1 the fixed ones.
std::optional<SeparatorGradient> SaveOptionsSeparatorColours(int32_t styleMenuItems,
                                                             const shell::TrayMenuDrawing& drawing);

// Message texts of the Options tab.
inline constexpr std::u16string_view kSaveOptionsProgress = u"Save Options in Progress !";
inline constexpr std::u16string_view kSaveOptionsDone = u"Save Options Successfully.";
inline constexpr std::u16string_view kSaveOptionsFailed =
    u"The options could not be saved: the settings key cannot be opened.";
inline constexpr std::u16string_view kButtonsReversed = u"Buttons Status: Reversed";
inline constexpr std::u16string_view kButtonsNormal = u"Buttons Status: Normal";
inline constexpr std::u16string_view kCopyIpDone = u"Copy Ip in the Clipboard";
inline constexpr std::u16string_view kCopyIpFailed = u"The IP could not be copied to the clipboard.";

// The size of the window as SelfCert keeps it (FormShow step 5): used only when both values are
// there; the position is never used, the window is centred.
struct WindowSize {
  int width = 0;
  int height = 0;
};
std::optional<WindowSize> ReadSelfCertWindowSize(shell::IRegistry& registry, shell::SettingsStore& store);
struct WindowBounds {
  int left = 0, top = 0, width = 0, height = 0;
};
// The window centred on the screen (toward zero for odd differences).
WindowBounds CentredBounds(WindowSize size, int screenWidth, int screenHeight);

// FormClose step 2, the placement part: Top, Left, Width, Height into SelfCert.
void WriteSelfCertWindowBounds(shell::IRegistry& registry, shell::SettingsStore& store, const WindowBounds& b);

// The CertSANGrid value: the first-column texts longer than 2 characters after trimming, in
// row order, as one comma-delimited text (entries holding a comma, blank or double quote are
// quoted with inner quotes doubled).
std::u16string CertSanGridText(const std::vector<std::u16string>& firstColumn);
// The number of entries of a stored CertSANGrid text.
int CertSanGridEntryCount(std::u16string_view text);

}  // namespace vr::options
