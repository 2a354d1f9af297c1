// TMainForm: the hidden main form's logic. It owns what one configuration produces
// (services, variables, the click and start-up action groups, the HTML action groups,
// both tray menus with the actions of their items), loads the configuration through a
// short-lived reader (ReadConfig) and runs the tray between loads: the service tick,
// tray clicks, popups, menu clicks and the built-in commands.
//
// The platform (window, tray icon, timer, mutex, message boxes, clipboard, files) is
// reached through IMainFormHost; the configuration reader through IConfigReaderFactory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "barmenu/bar_menus.hpp"
#include "barmenu/graphics.hpp"
#include "platform/ini.hpp"
#include "script/actions.hpp"
#include "script/service.hpp"
#include "script/system_info.hpp"
#include "script/variables.hpp"
#include "shell/ports.hpp"
#include "shell/settings_store.hpp"
#include "shell/tray_runtime.hpp"

namespace vr::shell {

// What a reader fills; lent by the main form for one load.
struct TConfigContainers {
  TServiceList* Services = nullptr;
  script::TVariableList* Variables = nullptr;
  script::TVRMultiAction* DoubleClickAction = nullptr;
  script::TVRMultiAction* LeftClickAction = nullptr;
  script::TVRMultiAction* RightClickAction = nullptr;
  script::TVRMultiAction* StartupAction = nullptr;
  script::THtmlActionList* HtmlActions = nullptr;
  TImageList* ImageList = nullptr;
  std::function<void(TMenuItem&)> OnSelectMenuItem;
  std::function<void(script::TVRBuiltInAction&)> OnBuiltInActionExecute;
};

// The reader's results that the main form copies after a load.
struct TConfigResults {
  TTrayLook Look;
  AnsiString ID;
};

// One configuration load's reader. Failures of the script raise script::EParseError.
class IConfigReader {
 public:
  virtual ~IConfigReader() = default;
  // Loads the script text; any failure raises (the file cannot be read).
  virtual void LoadScript(const std::u16string& fileName) = 0;
  virtual void ReadSettings() = 0;
  virtual void ReadBcBarPopupMenu(TBcBarPopupMenu& menu, const AnsiString& sectionName) = 0;
  virtual TConfigResults Results() const = 0;
};

class IConfigReaderFactory {
 public:
  virtual ~IConfigReaderFactory() = default;
  virtual std::unique_ptr<IConfigReader> CreateReader(const TConfigContainers& containers) = 0;
  // Frees the actions of the menu items that earlier readers built (after the items went).
  virtual void FreeMenuActions() = 0;
};

enum class TMutexResult { Created, AlreadyExists, Failed };

// The platform around the main form.
class IMainFormHost {
 public:
  virtual ~IMainFormHost() = default;
  // Files and program.
  virtual std::u16string ExePath() = 0;
  virtual std::u16string ExeFileVersion() = 0;
  virtual std::vector<AnsiString> CommandLineArgs() = 0;
  virtual IFilePort& Files() = 0;
  virtual bool FileExists(const std::u16string& path) = 0;  // an existing file, not a folder
  virtual std::u16string WindowsVersionText() = 0;
  // Per-user settings.
  virtual IRegistry& Registry() = 0;
  virtual IDataProtection& Protection() = 0;
  // Boxes, clipboard, ending.
  virtual void ShowErrorBox(const std::u16string& text) = 0;
  virtual void SetClipboardText(const std::u16string& text) = 0;  // clears it first
  virtual void Terminate() = 0;                  // ends the message loop
  virtual void ExitProcessNow(int code) = 0;     // ends at once
  // Single instance and caption.
  virtual TMutexResult CreateInstanceMutex(const AnsiString& id) = 0;  // empty id: unnamed
  virtual void SetCaption(const AnsiString& caption) = 0;
  // Service timer (the reader sets the interval).
  virtual uint32_t TimerInterval() = 0;
  virtual void SetTimerInterval(uint32_t ms) = 0;
  virtual void EnableTimer(bool enable) = 0;
  // Tray icon: image index into the image list (-1 leaves it), hint, menus.
  virtual void SetTrayIconIndex(int index) = 0;
  virtual void SetTrayHint(const std::u16string& hint) = 0;
  virtual void SetTrayMenus(TBcBarPopupMenu* dropDown, TBcBarPopupMenu* popup) = 0;
  // Told after a load applied the registry look, with the load's .ini file: the menus'
  // owner drawing takes its look from here.
  virtual void LookLoaded(SettingsStore& store, const MemIniFile& ini) {
    (void)store;
    (void)ini;
  }
  // The script's one fixed icon (the TrayIcon directive) in place of the image list's.
  virtual void SetFixedTrayIcon(const TBitmap& icon) = 0;
  // The quiet start's temporary icon.
  virtual void ShowQuietIcon(const std::u16string& hint) = 0;
  virtual void HideQuietIcon() = 0;
  // Update check (bounded in time): the page's version, or nothing when the check failed.
  virtual std::optional<std::u16string> CheckForUpdate() = 0;
  // Pictures for the bar look.
  virtual TBitmap LoadPicture(const std::u16string& path) = 0;
  // The built-in variables' sources.
  virtual script::ISystemInfo& SystemInfo() = 0;
  // The tray commands (Options window, services console, stopping services).
  virtual ITrayPlatform& TrayPlatform() = 0;
};

// Program-wide state of the tray shell that other windows read.
struct TMainFormState {
  int UpdateState = 0;  // 0 no result, 1 newer on the page, 2 the executable is newer
  std::u16string LocalVersionText, WebVersionText;
  std::u16string WaitRestartReadConfigText, WaitMessageRestartServicesText, WaitMessageRestartRefreshText;
  int32_t LongProcessingFlag = 0;
  TFontStyles LeftBarFontStyles = 0, RightBarFontStyles = 0;
  std::u16string CurrentHintText;
  int ShowSplash = 1;
  int UpdateDue = 0;
};

// The script file a load reads: "-scriptfile=" absolute (drive, "\\.\" drive or UNC) as
// given, relative joined to the program's folder; without the argument the .ini file.
std::u16string ScriptFileName(const std::vector<AnsiString>& args, std::u16string_view exePath);

// The registry look of one menu (values loaded by LoadCustomSettings).
struct TSavedSeparatorLook {
  bool saved = false;
  TColor gradientStart = 0, gradientEnd = 0, fontColor = 0;
  TFontStyles fontStyle = 0;
  std::u16string fontName;
  int fontSize = 0;
};
void ApplyRegistryLook(TBcBarPopupMenu& menu, bool left, TSavedSeparatorLook& saved, TFontStyles& barFontStyles,
                       const std::function<bool(const std::u16string&)>& fileExists,
                       const std::function<TBitmap(const std::u16string&)>& loadPicture);

class TMainForm {
 public:
  TMainForm(IMainFormHost& host, IConfigReaderFactory& readers, script::TActionRunner& runner,
            TMainFormState& state);
  ~TMainForm();
  TMainForm(const TMainForm&) = delete;
  TMainForm& operator=(const TMainForm&) = delete;

  // The constructor's work: ReadConfig, the registry defaults, the start-up actions
  // (these only when the load did not ask the program to end, nor was ended by a
  // cancelled prompt: the reload that Cancel asks for runs them).
  void Create();
  // Reads the configuration. It runs as an action does: a prompt cancelled during the
  // read ends it quietly, and the reload the Cancel asks for waits until it has returned.
  void ReadConfig();
  void LoadBuiltInVariables();
  void ClearMenus();

  // Tray runtime.
  void CheckServicesTimerTimer();
  enum class TMouseButton { mbLeft, mbRight };
  // True when a click action ran (no menu then).
  bool TrayIconMouseDown(TMouseButton button);
  void TrayIconDblClick();
  void LeftRightClickPopupPopup(TPopupMenu& menu);
  void SelectMenuItem(TMenuItem& item);
  void BuiltInActionExecute(script::TVRBuiltInAction& sender);
  void ExceptionMsgBox(const AnsiString& msg, const Exception& e);

  // True once this form asked the program to end (Exit, another instance, a failed load).
  bool TerminateRequested() const { return FTerminateRequested; }
  // The actions' wait state (shared wait-window flags and texts); may stay unset.
  script::TWaitState* WaitState = nullptr;

  TServiceList& Services() { return FServices; }
  script::TVariableList& Variables() { return FVariables; }
  script::TVRMultiAction& DoubleClickAction() { return FDoubleClickAction; }
  script::TVRMultiAction& LeftClickAction() { return FLeftClickAction; }
  script::TVRMultiAction& RightClickAction() { return FRightClickAction; }
  script::TVRMultiAction& StartupAction() { return FStartupAction; }
  script::THtmlActionList& HtmlActions() { return FHtmlActions; }
  TBcBarPopupMenu& LeftClickPopup() { return FLeftClickPopup; }
  TBcBarPopupMenu& RightClickPopup() { return FRightClickPopup; }
  TImageList& ImageList() { return FImageList; }
  const TTrayLook& Look() const { return FLook; }
  const AnsiString& ID() const { return FID; }
  int LoadCount() const { return FLoadCount; }
  bool MutexHeld() const { return FMutexHeld; }
  const std::u16string& InternalVersionText() const { return FInternalVersionText; }
  TTrayFlags& Flags() { return FFlags; }
  const TTrayTick& LastTick() const { return FLastTick; }

 private:
  void RequestTermination();
  void UpdateCheck(bool firstLoadQuiet);
  void ReadConfigNow();

  IMainFormHost& FHost;
  IConfigReaderFactory& FReaders;
  script::TActionRunner& FRunner;
  TMainFormState& FState;

  TServiceList FServices;
  script::TVariableList FVariables;
  script::TVRMultiAction FDoubleClickAction, FLeftClickAction, FRightClickAction, FStartupAction;
  script::THtmlActionList FHtmlActions;
  TImageList FImageList;
  TBcBarPopupMenu FLeftClickPopup, FRightClickPopup;
  TTrayLook FLook;
  AnsiString FID;
  std::u16string FInternalVersionText;
  TSavedSeparatorLook FLeftSeparatorLook, FRightSeparatorLook;
  TServiceTicker FTicker;
  TTrayTick FLastTick;
  TTrayFlags FFlags;
  int FLoadCount = 0;
  bool FMutexHeld = false;        // the single-instance mutex was created by the first load
  bool FTerminateRequested = false;
  bool FLoadAborted = false;      // the last read was ended by a cancelled prompt
};

}  // namespace vr::shell
