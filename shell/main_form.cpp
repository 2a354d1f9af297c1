/*
 * Loads the configuration from nothing each time and then drives the tray from what that load left
 * in the form. A load stops the timer, empties the containers, lends them to a new reader, copies
 * the reader's results, gives the menus their look and starts the timer again. Between loads,
 * ticks, clicks and popups work on those same containers, so the load, the tick and the click
 * actions go through one action runner. A load that ends early shows this through member flags,
 * not through a return value, and callers test the flags before they go on.
 */
#include "shell/main_form.hpp"

#include <string>

#include "script/messages.hpp"
#include "script/parse_error.hpp"
#include "shell/ini_sections.hpp"
#include "shell/program_start.hpp"
#include "shell/reload_wait.hpp"
#include "shell/verify_update.hpp"
#include "shell/windows_version.hpp"

namespace vr::shell {

using script::TVRBuiltInAction;

namespace {

// Strips a leading "\\.\" and then looks for a drive or a UNC start: "\\.\C:\a.txt" is tested as
// "C:\a.txt" and passes. "C:a.txt" and "\a.txt" both count as relative, because the first lacks
// the backslash after the colon and the second has only one at the start.
bool IsAbsoluteScriptPath(std::u16string_view p) {
  if (p.substr(0, 4) == u"\\\\.\\") p.remove_prefix(4);
  if (p.size() >= 3 && p[1] == u':' && p[2] == u'\\') return true;
  return p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\';
}

// The search goes on behind the inserted text, so a replacement that itself contains the searched
// text is not expanded again. The searched text must not be empty, or the loop would find a match
// forever.
std::u16string ReplaceText(std::u16string s, std::u16string_view from, std::u16string_view to) {
  for (size_t i = s.find(from); i != std::u16string::npos; i = s.find(from, i + to.size())) s.replace(i, from.size(), to);
  return s;
}

// Keeps the separator: "C:\Tools\a.exe" gives "C:\Tools\" and "C:a.exe" gives "C:". A bare file
// name gives an empty string.
std::u16string FolderOf(std::u16string_view path) {
  size_t sep = path.find_last_of(u"\\:");
  return sep == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, sep + 1));
}

}  // namespace

// An argument with an empty value counts as no argument, so both cases fall back to the .ini file
// named after the program.
std::u16string ScriptFileName(const std::vector<AnsiString>& args, std::u16string_view exePath) {
  AnsiString value = script::GetCommandLineValue("-scriptfile=", "", args);
  if (value.empty()) return IniFileNameForExe(exePath);
  std::u16string v = AnsiToUtf16(value);
  if (IsAbsoluteScriptPath(v)) return v;
  // FolderOf leaves a trailing backslash, which is cut before exactly one is put back: "C:\Tools\"
  // and "a.txt" become "C:\Tools\a.txt".
  std::u16string folder = FolderOf(exePath);
  while (!folder.empty() && folder.back() == u'\\') folder.pop_back();
  return folder + u"\\" + v;
}

// ---- Registry look ------------------------------------------------------------------

void ApplyRegistryLook(TBcBarPopupMenu& menu, bool left, TSavedSeparatorLook& saved, TFontStyles& barFontStyles,
                       const std::function<bool(const std::u16string&)>& fileExists,
                       const std::function<TBitmap(const std::u16string&)>& loadPicture) {
  // Keeps the separator look the menu has at this moment, for styles 0 to 2. With another style
  // the record keeps what an earlier load stored, because nothing resets it here.
  if (CustomStyleMenuItems >= 0 && CustomStyleMenuItems <= 2) {
    TBcSeparators& s = menu.Separators();
    saved.saved = true;
    saved.gradientStart = s.GradientStart();
    saved.gradientEnd = s.GradientEnd();
    saved.fontColor = s.Font().Color();
    saved.fontStyle = s.Font().Style();
    saved.fontName = s.Font().Name();
    saved.fontSize = s.Font().Size();
  }
  // The caller's style variable outlives the load. It is updated even when the menu itself is left
  // alone further down, and a value outside 0 to 3 keeps the previous style.
  const int fontStyle = left ? CustomLeftFontStyle : CustomRightFontStyle;
  switch (fontStyle) {
    case 0: barFontStyles = 0; break;
    case 1: barFontStyles = TFontStyles(TFontStyle::fsBold); break;
    case 2: barFontStyles = TFontStyles(TFontStyle::fsItalic); break;
    case 3: barFontStyles = TFontStyle::fsBold | TFontStyle::fsItalic; break;
    default: break;
  }
  TBcBar& bar = menu.Bar();
  // Direction and side start from the bar's present values, so a setting other than 0 or 1 writes
  // back what was there.
  TDirection direction = bar.BarCaption().Direction();
  const int dir = left ? CustomLeftBarDirection : CustomRightBarDirection;
  if (dir == 0) direction = TDirection::dDownToUp;
  if (dir == 1) direction = TDirection::dUpToDown;
  TSide side = bar.Side();
  const int sideValue = left ? CustomLeftBarSide : CustomRightBarSide;
  if (sideValue == 0) side = TSide::sLeft;
  if (sideValue == 1) side = TSide::sRight;

  // Only style 2 changes the menu. With other styles the call ends here, after the separator look
  // and the font style have been recorded.
  if (CustomStyleMenuItems != 2) return;
  const int hotKeys = left ? CustomHotKeysLeft : CustomHotKeysRight;
  // 2 switches automatic hot keys on and 1 switches them off; other values leave the menu's
  // setting as it is.
  if (hotKeys == 2) menu.SetAutoHotkeys(TMenuAutoFlag::maAutomatic);
  if (hotKeys == 1) menu.SetAutoHotkeys(TMenuAutoFlag::maManual);
  const bool visible = left ? CustomLeftBarVisible : CustomRightBarVisible;
  bar.SetVisible(visible);
  bar.BarCaption().SetVisible(visible);
  bar.SetGradientStart(left ? CustomReadLeftColorBarStart : CustomReadRightColorBarStart);
  bar.SetGradientEnd(left ? CustomReadLeftColorBarEnd : CustomReadRightColorBarEnd);
  bar.BarCaption().SetCaption(left ? CustomLeftCaptionBarText : CustomRightCaptionBarText);
  const int styleBar = left ? CustomLeftStyleBar : CustomRightStyleBar;
  // The ranges are tested before the casts, so a stray registry number never becomes an enum value
  // without a name; the bar keeps its present setting instead.
  if (styleBar >= 0 && styleBar <= 3) bar.SetGradientStyle(static_cast<TGradientStyle>(styleBar));
  const int align = left ? CustomLeftBarAlignCaption : CustomRightBarAlignCaption;
  if (align >= 0 && align <= 2) bar.BarCaption().SetAlignment(static_cast<TVertAlignment>(align));
  TFont& font = bar.BarCaption().Font();
  font.SetColor(left ? CustomLeftFontColor : CustomRightFontColor);
  font.SetStyle(barFontStyles);
  font.SetName(left ? CustomLeftFontName : CustomRightFontName);
  font.SetSize(left ? CustomLeftFontSize : CustomRightFontSize);
  bar.BarCaption().SetDirection(direction);
  bar.SetSide(side);
  bar.SetWidth(left ? CustomReadSpinEditLeftBarWidth : CustomReadSpinEditRightBarWidth);
  TBcBarPicture& picture = bar.BarPicture();
  picture.SetOffsetX(left ? CustomReadSpinEditLeftBarPictureOffsetX : CustomReadSpinEditRightBarPictureOffsetX);
  picture.SetOffsetY(left ? CustomReadSpinEditLeftBarPictureOffsetY : CustomReadSpinEditRightBarPictureOffsetY);
  const std::u16string& pictureFile = left ? CustomSelectLeftPictureBarText : CustomSelectRightPictureBarText;
  // The tests run from left to right, so an unset callback is never called, which would throw. If
  // the path is empty, the file is absent or the bitmap comes back empty, the bar keeps the
  // picture it had.
  if (!pictureFile.empty() && fileExists && fileExists(pictureFile) && loadPicture) {
    TBitmap bmp = loadPicture(pictureFile);
    if (!bmp.Empty()) picture.SetPicture(&bmp);
  }
  picture.SetVisible(left ? CustomLeftBarPictureVisible : CustomRightBarPictureVisible);
  picture.SetTransparent(left ? CustomLeftBarPictureTransparent : CustomRightBarPictureTransparent);
}

// ---- The form -----------------------------------------------------------------------

TMainForm::TMainForm(IMainFormHost& host, IConfigReaderFactory& readers, script::TActionRunner& runner,
                     TMainFormState& state)
    : FHost(host), FReaders(readers), FRunner(runner), FState(state) {
  // Both menus begin alike, with the bar and its parts hidden. The popup handler captures this
  // form, which is one reason why the form must stay at one address; its copy operations are
  // deleted.
  for (TBcBarPopupMenu* m : {&FLeftClickPopup, &FRightClickPopup}) {
    m->SetAutoHotkeys(TMenuAutoFlag::maManual);
    m->SetAutoLineReduction(TMenuAutoFlag::maManual);
    m->SetImages(&FImageList);
    m->SetOwnerDraw(true);
    m->Bar().SetVisible(false);
    m->Bar().BarPicture().SetVisible(false);
    m->Bar().BarBackPicture().SetVisible(false);
    m->Bar().BarCaption().SetVisible(false);
    TFont caption;
    caption.SetName(u"Tahoma");
    caption.SetColor(clWhite);
    caption.SetStyle(TFontStyle::fsBold | TFontStyle::fsItalic);
    m->Bar().BarCaption().SetFont(caption);
    TFont plain;
    plain.SetName(u"MS Sans Serif");
    m->Separators().SetFont(plain);
    m->SetMenuFont(plain);
    m->OnPopup = [this](TPopupMenu& menu) { LeftRightClickPopupPopup(menu); };
  }
}

// The timer stops first, so that no tick starts over lists that are being emptied. The host and
// the reader factory are both used here and so must outlive the form.
TMainForm::~TMainForm() {
  FHost.EnableTimer(false);
  ClearMenus();
  FDoubleClickAction.Clear();
  FLeftClickAction.Clear();
  FRightClickAction.Clear();
  FStartupAction.Clear();
  FHtmlActions.Clear();
  FVariables.clear();
  FServices.clear();
}

// Terminate only ends the message loop and comes back, so a caller has to return by itself. The
// flag is set first, so code that runs during the call already sees the request.
void TMainForm::RequestTermination() {
  FTerminateRequested = true;
  FHost.Terminate();
}

// ReadConfig reports an ended program through FTerminateRequested, which is therefore tested
// before the registry defaults are written and the start-up actions run.
void TMainForm::Create() {
  FRunner.Run([this] {
    ReadConfig();
    if (FTerminateRequested) return;  // another instance, or no configuration: no start-up actions
    SettingsStore store(FHost.Registry(), FHost.Protection(), ExeBaseNameOf(FHost.ExePath()));
    store.WriteCustomDefaults();
    store.WriteSelfCertDefaults();
    if (!FLoadAborted) FRunner.Execute(FStartupAction);
  });
}

// Appends without looking for names already present, so the list must be empty beforehand; a
// second call on a filled list would double every entry. ReadConfigNow clears the list directly
// before calling.
void TMainForm::LoadBuiltInVariables() {
  script::ISystemInfo& sys = FHost.SystemInfo();
  const std::u16string exe = FHost.ExePath();
  auto add = [this](const char16_t* name, const AnsiString& value, bool isPath) {
    auto v = std::make_unique<script::TVariable>();
    v->Name = name;
    v->SetValue(AnsiToUtf16(value));
    v->Flags = isPath ? script::vfIsPath : 0;
    FVariables.push_back(std::move(v));
  };
  // The value ends in a backslash, since FolderOf keeps it: "C:\Tools\a.exe" gives "C:\Tools\".
  add(u"VantorelPath", Utf16ToAnsi(FolderOf(exe)), true);
  add(u"Windows", script::GetWindowsDir(sys), true);
  add(u"System", script::GetSystemDir(sys), true);
  add(u"SystemDrive", script::GetSystemDrive(sys), true);
  add(u"CurrentDrive", script::GetCurrentDrive(sys), true);
  add(u"ProgramFiles", script::GetProgramFilesDir(sys), true);
  add(u"CurrentDir", sys.CurrentDirectory(), true);
  add(u"CommonFiles", script::GetCommonFilesDir(sys), true);
  add(u"Cmd", script::GetCommandInterpreter(sys), false);
  add(u"Temp", script::GetTempDir(sys), true);
  add(u"VantorelVersionBuild", script::GetExeFileVersion(sys), true);
  add(u"VantorelModeBuild", script::GetModeBuild(), true);
  add(u"VantorelTypeModeBuild", script::GetTypeModeBuild(), true);
}

void TMainForm::ClearMenus() {
  // The items go first (their tags point at the actions), then the actions.
  FLeftClickPopup.Items().Clear();
  FRightClickPopup.Items().Clear();
  FReaders.FreeMenuActions();
}

// Compares the executable's version with the one on the page and stores both texts for other
// windows. When the setting is off, nothing is asked and the earlier state and texts stay.
void TMainForm::UpdateCheck(bool firstLoadQuiet) {
  SettingsStore store(FHost.Registry(), FHost.Protection(), ExeBaseNameOf(FHost.ExePath()));
  if (!store.IsCheckUpdate()) return;
  std::optional<std::u16string> web = FHost.CheckForUpdate();
  FState.LocalVersionText = FHost.ExeFileVersion();
  // A failed check leaves an empty web version, which still goes through the comparison.
  FState.WebVersionText = web.value_or(u"");
  VersionOrder order = CompareVersions(FState.LocalVersionText, FState.WebVersionText);
  // Only a decided order changes UpdateState. Any other outcome keeps the value of an earlier
  // check, as nothing sets it back to 0 here.
  if (order == VersionOrder::Newer) FState.UpdateState = 1;
  // The quiet first pass leaves this case out; the pass at the end of the same load, if the load
  // gets that far, records it.
  if (!firstLoadQuiet && order == VersionOrder::Older) FState.UpdateState = 2;
}

void TMainForm::ReadConfig() {
  FRunner.Run([this] { ReadConfigNow(); });
}

// The steps depend on their order. An unreadable script, a cancelled prompt, a syntax error or a
// refused instance lock returns early, and the timer then stays off, because step 12 is the only
// place here that turns it on again.
void TMainForm::ReadConfigNow() {
  FLoadAborted = false;
  const std::u16string exePath = FHost.ExePath();
  const std::u16string iniName = IniFileNameForExe(exePath);
  const std::vector<AnsiString> args = FHost.CommandLineArgs();

  // 1. The quiet-mode texts. The .ini file read here serves the whole load: nothing but
  // this load writes it until the load ends.
  auto ini = std::make_unique<MemIniFile>(iniName, FHost.Files());
  const QuietTexts quiet = WriteQuietModeTexts(*ini);

  // 2. First load: the quiet start's temporary icon and its hint.
  ++FLoadCount;
  // The counter rises before anything can fail, so a reload after a broken first load does not
  // show the quiet icon again.
  if (FLoadCount == 1) {
    if (FState.ShowSplash == 1) {
      FHost.HideQuietIcon();
    } else {
      std::u16string suffix;
      // The update check is an extra here: if it raises, the icon still appears, with the plain
      // hint. Otherwise a due check that found a newer version adds a second line in which "%1" is
      // replaced by that version.
      try {
        UpdateCheck(true);
        if (FState.UpdateDue == 1 && FState.UpdateState == 1)
          suffix = u"\r" + ReplaceText(quiet.quietModeUpdate, u"%1", FState.WebVersionText);
      } catch (const Exception&) {
      }
      FState.UpdateDue = 0;
      FHost.ShowQuietIcon(quiet.autoStartQuietMode + suffix);
    }
  }

  // 3. Everything of the previous load goes.
  FHost.EnableTimer(false);
  // The timer is already off, so no tick can walk the lists while they empty. The variables are
  // refilled at once with the built-in ones, so the reader starts from a list that holds just
  // those.
  ClearMenus();
  FDoubleClickAction.Clear();
  FLeftClickAction.Clear();
  FRightClickAction.Clear();
  FStartupAction.Clear();
  FHtmlActions.Clear();
  FServices.clear();
  FVariables.clear();
  LoadBuiltInVariables();

  // 4. The reader, lent our containers.
  TConfigContainers c;
  // The pointers lead straight to this form's members. Whatever a reader adds before it fails
  // therefore stays there until the next load or the destructor clears it.
  c.Services = &FServices;
  c.Variables = &FVariables;
  c.DoubleClickAction = &FDoubleClickAction;
  c.LeftClickAction = &FLeftClickAction;
  c.RightClickAction = &FRightClickAction;
  c.StartupAction = &FStartupAction;
  c.HtmlActions = &FHtmlActions;
  c.ImageList = &FImageList;
  // Both callbacks capture the form and not the reader, so they still work after the reader is
  // destroyed at the end of the load.
  c.OnSelectMenuItem = [this](TMenuItem& item) { SelectMenuItem(item); };
  c.OnBuiltInActionExecute = [this](TVRBuiltInAction& a) { BuiltInActionExecute(a); };
  std::unique_ptr<IConfigReader> reader = FReaders.CreateReader(c);

  // 5. The script.
  try {
    reader->LoadScript(ScriptFileName(args, exePath));
  } catch (const Exception& e) {
    // The box comes first and the ending second; unlike a syntax error, this failure leaves
    // through the message loop.
    ExceptionMsgBox(script::msg::CouldNotLoadConfigurationFile, e);
    RequestTermination();
    return;
  }

  // 6. Defaults, Options, settings and menus.
  try {
    FInternalVersionText = FHost.ExeFileVersion();
    // The defaults go in before the texts are read, so the read below can already find them.
    WriteIniDefaults(*ini);
    WaitTexts wait = ReadWaitTexts(*ini);
    FState.LongProcessingFlag = wait.longProcessingFlag;
    FState.WaitRestartReadConfigText = wait.waitRestartReadConfig;
    FState.WaitMessageRestartServicesText = wait.waitMessageRestartServices;
    FState.WaitMessageRestartRefreshText = wait.waitMessageRestartRefresh;
    // The same texts go to two places, the state that windows read and the actions' wait state.
    // The second may be unset, hence the test.
    if (WaitState) {
      WaitState->WaitMessageRestartServicesText = wait.waitMessageRestartServices;
      WaitState->WaitMessageRestartRefreshText = wait.waitMessageRestartRefresh;
    }
    ini->UpdateFile();
    WriteOptionsSection(*ini, FInternalVersionText, FHost.WindowsVersionText());
    ini->UpdateFile();
    reader->ReadSettings();
    reader->ReadBcBarPopupMenu(FLeftClickPopup, "Menu.Left");
    reader->ReadBcBarPopupMenu(FRightClickPopup, "Menu.Right");
  } catch (const EAbort&) {
    // A prompt asked during the read was cancelled: its reload follows this read.
    FLoadAborted = true;
    // FLook and FID still hold the previous load's values here, since they are copied only in step
    // 8.
    return;
  } catch (const script::EParseError& e) {
    AnsiString text = FormatPlaceholders(script::msg::ConfigurationSyntaxError, {std::to_string(e.LineNumber)});
    std::u16string clip = AnsiToUtf16(text) + u"\r" + e.Message();
    // The clipboard is filled before the box opens, so the text is already there to paste while
    // the box is showing. It holds the message with the line number and, after a carriage return,
    // the parser's own words.
    FHost.SetClipboardText(clip);
    ExceptionMsgBox(text, e);
    // ExitProcessNow ends the process without unwinding this function, so the file object is
    // released by hand first.
    ini.reset();
    FTerminateRequested = true;
    FHost.Terminate();
    FHost.ExitProcessNow(1);
    // Matters for a host whose ExitProcessNow comes back: the steps below would use the .ini
    // pointer that was just reset.
    return;
  }

  // 7. The blank lines before section headers.
  ini->InsertBlankLinesBeforeSections();
  ini->UpdateFile();

  // 8. The reader's results.
  TConfigResults r = reader->Results();
  // Copied because the reader goes in step 10, while ticks and popups need the look until the next
  // load.
  FLook = r.Look;
  FID = r.ID;

  // 9. Menus: a click action group replaces its menu.
  SettingsStore store(FHost.Registry(), FHost.Protection(), ExeBaseNameOf(exePath));
  auto fileExists = [this](const std::u16string& p) { return FHost.FileExists(p); };
  auto loadPicture = [this](const std::u16string& p) { return FHost.LoadPicture(p); };
  TBcBarPopupMenu* dropDown = nullptr;
  TBcBarPopupMenu* popup = nullptr;
  // The defaults and the look values are the same for both menus: read once per load.
  if (FLeftClickAction.Count() == 0 || FRightClickAction.Count() == 0) store.WriteDefaultsAndLoadLook();
  // A side with click actions hands over a null menu. With two left actions and no right ones,
  // dropDown stays null and popup is the right menu; TrayIconMouseDown makes the same test on the
  // count.
  if (FLeftClickAction.Count() == 0) {
    dropDown = &FLeftClickPopup;
    ApplyRegistryLook(FLeftClickPopup, true, FLeftSeparatorLook, FState.LeftBarFontStyles, fileExists, loadPicture);
  }
  if (FRightClickAction.Count() == 0) {
    popup = &FRightClickPopup;
    ApplyRegistryLook(FRightClickPopup, false, FRightSeparatorLook, FState.RightBarFontStyles, fileExists,
                      loadPicture);
  }
  // The host receives pointers to members of this form, valid only as long as the form lives.
  FHost.SetTrayMenus(dropDown, popup);
  FHost.LookLoaded(store, *ini);

  // 10. The reader goes.
  reader.reset();

  // 11. First load: one instance per identifier.
  if (!FMutexHeld) {
    // The lock and the caption belong to the first identifier that gets this far. A reload that
    // brings another identifier changes FID but neither of these, because FMutexHeld stays true.
    switch (FHost.CreateInstanceMutex(FID)) {
      case TMutexResult::AlreadyExists:
        RequestTermination();
        return;
      case TMutexResult::Failed:
        // Without the mutex the program cannot tell whether another instance runs;
        // running on would quietly give up the one-instance rule for this identifier.
        FHost.ShowErrorBox(u"Could not create the single-instance lock for the identifier \"" + AnsiToUtf16(FID) +
                           u"\".\r\nThe program ends.");
        RequestTermination();
        return;
      case TMutexResult::Created:
        break;
    }
    FMutexHeld = true;
    FHost.SetCaption(MainWindowCaption(FID));
  }

  // 12. The service timer and one tick at once.
  if (FHost.TimerInterval() != 0) {
    // An interval of 0 means no ticks at all, not even this first one. Otherwise the immediate
    // tick sets icon and hint without waiting for one interval to pass.
    FHost.EnableTimer(true);
    CheckServicesTimerTimer();
  }

  // 13. The update check.
  UpdateCheck(false);
}

// ---- Tray runtime -------------------------------------------------------------------

void TMainForm::CheckServicesTimerTimer() {
  // The tick runs as an action does. The box of a failed state read and a prompt named in
  // the hint pump messages while the tick walks the services and the variables; a reload
  // asked for meanwhile (the reload message, Save in the options window, the prompt's
  // Cancel) waits until the tick has returned, so nothing the walk holds is freed under it.
  try {
    FRunner.Run([this] {
      TTrayTick tick = FTicker.Tick(FServices, FLook, FVariables, [this](const Exception& e) {
        FHost.ShowErrorBox(AnsiToUtf16(e.ClassName()) + u": " + e.Message());
      });
      // Stored only once the tick has returned, so a tick ended by a cancelled prompt leaves the
      // previous result, icon and hint in place.
      FLastTick = tick;
      if (FLastTick.IconIndex != -1) FHost.SetTrayIconIndex(FLastTick.IconIndex);
      FState.CurrentHintText = AnsiToUtf16(FLastTick.Hint);
      FHost.SetTrayHint(FState.CurrentHintText);
    });
  } catch (const EAbort&) {
    // A prompt of the hint was cancelled: the tick ends without a word, and the reload
    // that the Cancel asked for has run once the tick returned.
  }
}

// Any button other than the left one uses the right group. An empty group returns false, which
// tells the caller that no action took the click.
bool TMainForm::TrayIconMouseDown(TMouseButton button) {
  script::TVRMultiAction& group = button == TMouseButton::mbLeft ? FLeftClickAction : FRightClickAction;
  if (group.Count() == 0) return false;
  FRunner.Execute(group);
  return true;
}

void TMainForm::TrayIconDblClick() {
  // The lock is taken before the action runs, so a second double click that arrives while the
  // action pumps messages is dropped. This method does not release it.
  if (FFlags.DoubleClickLock == 1) return;
  FFlags.DoubleClickLock = 1;
  FRunner.Execute(FDoubleClickAction);
}

void TMainForm::LeftRightClickPopupPopup(TPopupMenu& menu) { PreparePopupItems(menu.Items(), FLook); }

// The shell:: prefix is needed: without it the name would find this member instead of the free
// function.
void TMainForm::SelectMenuItem(TMenuItem& item) { shell::SelectMenuItem(item, FRunner, FHost.TrayPlatform()); }

void TMainForm::BuiltInActionExecute(TVRBuiltInAction& sender) {
  // Set before the command runs, so TerminateRequested already answers true while Exit is being
  // carried out.
  if (sender.BuiltInAction == script::TBuiltInAction::biaExit) FTerminateRequested = true;
  // Both flags are zeroed first, so a 1 found afterwards comes from this command. Only a 1 is
  // passed on below, which means that a command without a wait does not wipe out an earlier
  // request.
  FFlags.ParametersServicesWait = 0;
  FFlags.ParametersRefreshWait = 0;
  shell::BuiltInActionExecute(sender.BuiltInAction, FFlags, FServices, FVariables, FRunner, FHost.TrayPlatform());
  // The wait flags are shared with the actions and the wait-window reload.
  if (FFlags.ParametersServicesWait == 1) {
    ParametersServicesWait = 1;
    if (WaitState) WaitState->ParametersServicesWait = 1;
  }
  if (FFlags.ParametersRefreshWait == 1) {
    ParametersRefreshWait = 1;
    if (WaitState) WaitState->ParametersRefreshWait = 1;
  }
}

void TMainForm::ExceptionMsgBox(const AnsiString& msg, const Exception& e) {
  FHost.ShowErrorBox(ErrorBoxText(AnsiToUtf16(msg), e));
}

}  // namespace vr::shell
