/*
 * Connects the script engine's configuration reader to the main form's host. The factory builds a
 * reader per call and fills it from three sources: the containers of that call, the ports it was
 * constructed with, and two small adapters that pass the tray icon and the timer interval on to
 * the host. Script text then enters through LoadScript, ReadSettings works on it, and Results
 * gathers what the form needs. The readers hold plain pointers to the factory's adapters and menu
 * store, so the factory must outlive them.
 */
#include "shell/config_reader_adapter.hpp"

#include "script/syntax.hpp"

namespace vr::shell {

class TScriptConfigReaderFactory::TTrayIconTarget : public script::ITrayIconTarget {
 public:
  explicit TTrayIconTarget(IMainFormHost& host) : host_(host) {}
  void SetIcon(const TBitmap& icon) override { host_.SetFixedTrayIcon(icon); }

 private:
  IMainFormHost& host_;
};

class TScriptConfigReaderFactory::TServiceTimer : public script::IServiceTimer {
 public:
  explicit TServiceTimer(IMainFormHost& host) : host_(host) {}
  uint32_t Interval() const override { return host_.TimerInterval(); }
  void SetInterval(uint32_t ms) override { host_.SetTimerInterval(ms); }

 private:
  IMainFormHost& host_;
};

namespace {

class TReader : public IConfigReader {
 public:
  TReader(IMainFormHost& host) : host_(host) {}
  script::TVRConfigReader Reader;

  // Takes the file through the host's file access. A failed read throws before SetScript is
  // called, so the reader's script is not replaced.
  void LoadScript(const std::u16string& fileName) override {
    std::string bytes;
    if (!host_.Files().ReadAll(fileName, bytes))
      throw EFOpenError(u"Cannot open file \"" + fileName + u"\". The system cannot find the file specified");
    Reader.SetScript(script::LoadScriptLines(bytes));
  }
  void ReadSettings() override { Reader.ReadSettings(); }
  void ReadBcBarPopupMenu(TBcBarPopupMenu& menu, const AnsiString& sectionName) override {
    Reader.ReadBcBarPopupMenu(menu, sectionName);
  }
  // Gathers the reader's values as they stand at the call, so what the script sets shows up only
  // after ReadSettings.
  TConfigResults Results() const override {
    TConfigResults r;
    r.Look.TrayIconAllRunning = Reader.TrayIconAllRunning();
    r.Look.TrayIconSomeRunning = Reader.TrayIconSomeRunning();
    r.Look.TrayIconNoneRunning = Reader.TrayIconNoneRunning();
    r.Look.ServiceGlyphRunning = Reader.ServiceGlyphRunning();
    r.Look.ServiceGlyphPaused = Reader.ServiceGlyphPaused();
    r.Look.ServiceGlyphStopped = Reader.ServiceGlyphStopped();
    r.Look.AllRunningHint = Reader.AllRunningHint();
    r.Look.SomeRunningHint = Reader.SomeRunningHint();
    r.Look.NoneRunningHint = Reader.NoneRunningHint();
    r.ID = Reader.ID();
    return r;
  }

 private:
  IMainFormHost& host_;
};

// The separator itself is kept: "C:\App\run.exe" gives "C:\App\" and "C:run.exe" gives "C:". A
// path with neither a backslash nor a colon gives an empty text.
AnsiString FolderWithBackslash(const std::u16string& exePath) {
  size_t sep = exePath.find_last_of(u"\\:");
  return sep == std::u16string::npos ? AnsiString() : Utf16ToAnsi(exePath.substr(0, sep + 1));
}

}  // namespace

// Both adapters bind a reference to the host here, so Host must not be null and must live as long
// as the factory.
TScriptConfigReaderFactory::TScriptConfigReaderFactory(TPorts ports)
    : FPorts(ports),
      FTrayIcon(std::make_unique<TTrayIconTarget>(*ports.Host)),
      FTimer(std::make_unique<TServiceTimer>(*ports.Host)) {}

// Defined here because destroying the unique_ptr members needs the full adapter classes, which the
// header only declares.
TScriptConfigReaderFactory::~TScriptConfigReaderFactory() = default;

std::unique_ptr<IConfigReader> TScriptConfigReaderFactory::CreateReader(const TConfigContainers& c) {
  auto r = std::make_unique<TReader>(*FPorts.Host);
  script::TVRConfigReader& reader = r->Reader;
  reader.CheckServicesTimer = FTimer.get();
  reader.DoubleClickAction = c.DoubleClickAction;
  reader.LeftClickAction = c.LeftClickAction;
  reader.RightClickAction = c.RightClickAction;
  reader.StartupAction = c.StartupAction;
  reader.ImageList = c.ImageList;
  reader.OnBuiltInActionExecute = c.OnBuiltInActionExecute;
  reader.OnSelectMenuItem = c.OnSelectMenuItem;
  reader.Services = c.Services;
  reader.TrayIcon = FTrayIcon.get();
  reader.Variables = c.Variables;
  reader.HtmlActions = c.HtmlActions;
  // The one store of the factory, shared by its readers and emptied by FreeMenuActions, not by a
  // reader's end.
  reader.MenuItems = &FMenuItems;
  reader.ServiceManager = FPorts.ServiceManager;
  reader.ActionEnvironment = FPorts.Environment;
  reader.ImageLoader = FPorts.ImageLoader;
  reader.Registry = FPorts.Registry;
  reader.SystemInfo = &FPorts.Host->SystemInfo();
  reader.PromptDialog = FPorts.PromptDialog;
  reader.CommandLineArgs = FPorts.Host->CommandLineArgs();
  reader.ProgramFolder = FolderWithBackslash(FPorts.Host->ExePath());
  return r;
}

}  // namespace vr::shell
