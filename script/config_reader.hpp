// TVRConfigReader: turns the configuration script into the objects the main form
// works with (variables, watched services, the click and start-up action groups,
// the HTML action groups, the tray icon and image list settings, and the items and
// look of the two bar popup menus). The reader is a short-lived builder: everything
// it builds goes into containers that the main form lends it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "barmenu/bar_menus.hpp"
#include "barmenu/graphics.hpp"
#include "barmenu/menus.hpp"
#include "script/actions.hpp"
#include "script/config_ports.hpp"
#include "script/service.hpp"
#include "script/syntax.hpp"
#include "script/system_info.hpp"
#include "script/variables.hpp"

namespace vr::script {

using TServiceList = std::vector<std::unique_ptr<TVRService>>;

enum class TMenuItemType : uint8_t { itItem, itSeparator, itSubMenu, itServiceSubMenu };

// A menu item's Tag as the reader set it: its TagKind is the item's TMenuItemType. The
// action an ITEM runs (null for any other item), and the service a SERVICESUBMENU shows
// (null for any other item, also when its SubMenu section gave it no sub-items).
TVRAction* ItemAction(const TMenuItem& item);
TVRService* ItemService(const TMenuItem& item);

// What a menu item read from the script stands for. The main form owns the actions
// of its menu items through this store (the item's Tag holds the same pointer: the
// action of an ITEM, the borrowed service of a SERVICESUBMENU). Entries are keyed by
// the item: whoever frees menu items clears the store with them (ClearMenus empties
// both menus and the store); a line that fails drops the entries of what it built.
class TMenuItemStore {
 public:
  struct TEntry {
    TMenuItemType Type = TMenuItemType::itItem;
    std::unique_ptr<TVRAction> Action;  // ITEM only
    TVRService* Service = nullptr;      // SERVICESUBMENU only (borrowed)
  };

  void Add(const TMenuItem* item, TEntry entry) { FEntries[item] = std::move(entry); }
  const TEntry* Find(const TMenuItem* item) const;
  TVRAction* ActionOf(const TMenuItem* item) const;
  // Drops the entries of an item and of every item below it (before they are freed).
  void Forget(const TMenuItem& item);
  void Clear() { FEntries.clear(); }
  int Count() const { return static_cast<int>(FEntries.size()); }

 private:
  std::map<const TMenuItem*, TEntry> FEntries;
};

// Limits on what one reader builds. A SubMenu or Actions section is read again for
// each line that names it, so a few short sections can ask for an exponential number
// of items; such scripts are refused before they exhaust time or memory.
constexpr int MaxNestingDepth = 32;        // nested SubMenu/Actions reads below one line
// Menu items and actions read by one reader; well below the 65535 command numbers
// that the platform menus of the whole program share.
constexpr int MaxBuiltObjects = 30000;

class TVRConfigReader : public TScriptScanner {
 public:
  TVRConfigReader();
  ~TVRConfigReader() override = default;

  // ---- Borrowed from the main form (never freed by the reader) ----
  ITrayIconTarget* TrayIcon = nullptr;
  TImageList* ImageList = nullptr;
  TServiceList* Services = nullptr;
  IServiceTimer* CheckServicesTimer = nullptr;
  TVariableList* Variables = nullptr;
  TVRMultiAction* DoubleClickAction = nullptr;
  TVRMultiAction* LeftClickAction = nullptr;
  TVRMultiAction* RightClickAction = nullptr;
  TVRMultiAction* StartupAction = nullptr;
  THtmlActionList* HtmlActions = nullptr;
  TMenuItemStore* MenuItems = nullptr;  // receives the items' actions
  std::function<void(TMenuItem&)> OnSelectMenuItem;
  std::function<void(TVRBuiltInAction&)> OnBuiltInActionExecute;
  // Platform ports the objects are built with.
  IServiceManager* ServiceManager = nullptr;
  TActionEnvironment* ActionEnvironment = nullptr;
  IImageLoader* ImageLoader = nullptr;
  IRegistryReader* Registry = nullptr;
  ISystemInfo* SystemInfo = nullptr;         // environment variables
  IPromptDialog* PromptDialog = nullptr;     // given to prompt variables (may be null)
  std::vector<AnsiString> CommandLineArgs;   // the program's arguments, without its name
  AnsiString ProgramFolder;                  // with its trailing backslash

  // ---- Results (read-only after the read) ----
  int TrayIconAllRunning() const { return FTrayIconAllRunning; }
  int TrayIconSomeRunning() const { return FTrayIconSomeRunning; }
  int TrayIconNoneRunning() const { return FTrayIconNoneRunning; }
  int ServiceGlyphRunning() const { return FServiceGlyphRunning; }
  int ServiceGlyphPaused() const { return FServiceGlyphPaused; }
  int ServiceGlyphStopped() const { return FServiceGlyphStopped; }
  const AnsiString& AllRunningHint() const { return FAllRunningHint; }
  const AnsiString& SomeRunningHint() const { return FSomeRunningHint; }
  const AnsiString& NoneRunningHint() const { return FNoneRunningHint; }
  const AnsiString& ID() const { return FID; }
  // Menu items and actions built so far by this reader (see MaxBuiltObjects).
  int BuiltObjects() const { return FBuilt; }

  // ---- Reading ----
  void CheckInitialized() const;
  void ReadSettings();
  void ReadMultiAction(TVRMultiAction& multiAction, const AnsiString& sectionName);
  void ReadBcBarPopupMenu(TBcBarPopupMenu& menu, const AnsiString& sectionName);
  void ReadMenu(TMenuItem& menuItems, const AnsiString& sectionName);

  // ---- Value forms ----
  static bool ParseBoolean(std::string_view text);
  // Applies "Name,Size,Color,Styles" to the font (missing trailing fields leave it).
  static void ParseFont(std::string_view text, TFont& font);

 private:
  struct TLineBuild;

  void VariableLine(const AnsiString& line);
  void ServiceLine(const AnsiString& line);
  void ConfigLine(const AnsiString& line);
  void MessagesLine(const AnsiString& line);
  void MenuSettingsLine(const AnsiString& line, TBcBarPopupMenu& menu);
  void ItemLine(const AnsiString& line, TMenuItem& parent);
  void ActionLine(const AnsiString& line, TVRMultiAction& group);
  void HandleParamLine(const AnsiString& line, TLineBuild& b);
  void ReadHtmlActions(const AnsiString& value);

  // Nested SubMenu/Actions reads: refuses a section already being read further up
  // (a cycle), too deep a nesting and too many objects.
  void EnterSection(const AnsiString& sectionName);
  void LeaveSection() { FReading.pop_back(); }
  void CountBuilt();

  AnsiString ResolvePath(const AnsiString& path) const;
  int ParseIntValue(std::string_view value, std::string_view name) const;

  int FTrayIconAllRunning = -1, FTrayIconSomeRunning = -1, FTrayIconNoneRunning = -1;
  int FServiceGlyphRunning = -1, FServiceGlyphPaused = -1, FServiceGlyphStopped = -1;
  AnsiString FAllRunningHint, FSomeRunningHint, FNoneRunningHint, FID;
  std::vector<AnsiString> FReading;  // sections being read, outermost first
  std::vector<TVRService*> FServicesToOpen;  // read from the Services section, not yet opened
  void OpenReadServices();
  int FBuilt = 0;
};

// Names used in dumps and messages.
const char* ToString(TMenuItemType t);
const char* ToString(TServiceAction a);
const char* ToString(TBuiltInAction a);

// What one configuration load builds and its owner keeps: the containers that a
// reader fills, lent to it in one call. The owner frees the menus' items with
// MenuItems (their actions) and everything else with this object.
struct TConfigTargets {
  explicit TConfigTargets(int imageWidth = 16, int imageHeight = 16) : ImageList(imageWidth, imageHeight) {}
  TImageList ImageList;
  TServiceList Services;
  TVariableList Variables;
  TVRMultiAction DoubleClickAction, LeftClickAction, RightClickAction, StartupAction;
  THtmlActionList HtmlActions;
  TMenuItemStore MenuItems;

  void LendTo(TVRConfigReader& reader) {
    reader.ImageList = &ImageList;
    reader.Services = &Services;
    reader.Variables = &Variables;
    reader.DoubleClickAction = &DoubleClickAction;
    reader.LeftClickAction = &LeftClickAction;
    reader.RightClickAction = &RightClickAction;
    reader.StartupAction = &StartupAction;
    reader.HtmlActions = &HtmlActions;
    reader.MenuItems = &MenuItems;
  }
};

}  // namespace vr::script
