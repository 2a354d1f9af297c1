// The configuration reader: settings sections, menus, menu settings and the limits
// of nested reads, with native fakes for the services, registry, pictures and system.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "fakes/barmenu_fakes.hpp"
#include "fakes/config_reader_wiring.hpp"
#include "fakes/fake_action_platform.hpp"
#include "fakes/fake_prompt_dialog.hpp"
#include "fakes/fake_service_manager.hpp"
#include "fakes/fake_system_info.hpp"
#include "script/config_reader.hpp"
#include "script/messages.hpp"

using namespace vr;
using namespace vr::script;

namespace {

// Answers from two tables, so a test can produce each registry outcome: a stored result with its
// data, a key that opens but lacks the value, and a key that does not open. Names are compared
// exactly here, including case.
class FakeRegistry : public IRegistryReader {
 public:
  // (root, key, value name) -> result and data; keys listed in OpenKeys open.
  std::map<std::tuple<TRegistryRoot, std::string, std::string>, std::pair<TRegistryReadResult, TRegistryData>> Values;
  // Needed just for values that are absent from Values: an entry there is found whether or not its
  // key is listed here.
  std::vector<std::pair<TRegistryRoot, std::string>> OpenKeys;
  TRegistryReadResult ReadValue(TRegistryRoot root, const AnsiString& key, const AnsiString& name,
                                TRegistryData& data) override {
    // Stored entries win over OpenKeys. The data is handed over even when the stored result is a
    // failure such as rrQueryFailed; on the two later returns the caller's data stays untouched.
    auto it = Values.find({root, key, name});
    if (it != Values.end()) {
      data = it->second.second;
      return it->second.first;
    }
    for (auto& k : OpenKeys)
      if (k.first == root && k.second == key) return TRegistryReadResult::rrValueMissing;
    return TRegistryReadResult::rrKeyNotOpened;
  }
};

using fakes::FakeTimer;
using fakes::FakeTrayIcon;

const char* const kTray = "[Config]\nTrayIconAllRunning=0\nTrayIconSomeRunning=1\nTrayIconNoneRunning=2";

// Keeps empty lines, including the one after a final newline, since the expected messages count
// lines from 1. "a\n" gives "a" and "", which is why a missing tray directive in a script ending
// in "[Other]\n" is reported on the empty last line.
std::vector<AnsiString> Split(const std::string& text) {
  std::vector<AnsiString> lines;
  size_t start = 0;
  for (;;) {
    size_t nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

// The main form's containers and the platform's fakes, wired into one reader.
struct Harness {
  fakes::FakeServiceManager Scm;
  fakes::FakeActionPlatform Platform;
  fakes::FakeImageLoader Pictures;
  fakes::FakeSystemInfo System;
  FakeRegistry Registry;
  FakeTrayIcon Tray;
  FakeTimer Timer;
  // Both numbers are 16 to give image list cells of 16 pixels, which the picture tests rely on: a
  // strip 40 pixels wide yields two images. The references below are bound to this object, so it
  // must be declared before them.
  TConfigTargets Targets{16, 16};
  TImageList& Images = Targets.ImageList;
  TServiceList& Services = Targets.Services;
  TVariableList& Variables = Targets.Variables;
  TVRMultiAction& DoubleClick = Targets.DoubleClickAction;
  TVRMultiAction& LeftClick = Targets.LeftClickAction;
  TVRMultiAction& RightClick = Targets.RightClickAction;
  TVRMultiAction& Startup = Targets.StartupAction;
  THtmlActionList& HtmlActions = Targets.HtmlActions;
  TMenuItemStore& Items = Targets.MenuItems;
  TBcBarPopupMenu Left, Right;
  std::vector<TVRBuiltInAction*> BuiltInsRun;
  std::vector<TMenuItem*> Clicked;
  // Declared last, so it is destroyed before the targets, menus and fakes it was wired to.
  TVRConfigReader Reader;

  Harness() {
    // The two services that count as installed. Other names a script declares are accepted but
    // stay inactive.
    Scm.Services["Apache2.4"] = {};
    Scm.Services["Spooler"] = {};
    fakes::WireConfigReader(Reader, Targets, {Timer, Tray, Scm, Platform.Env, Pictures, Registry, System});
    // Both handlers capture this harness and record what was run or clicked, so a harness must
    // stay at one address while its reader is in use. The tests keep it as a local and hand it on
    // by reference.
    Reader.OnBuiltInActionExecute = [this](TVRBuiltInAction& a) { BuiltInsRun.push_back(&a); };
    Reader.OnSelectMenuItem = [this](TMenuItem& i) { Clicked.push_back(&i); };
    // Relative picture paths are looked up under this folder: "t.ico" is requested as
    // C:\Prog\t.ico, which is the key the tests use in the picture fake.
    Reader.ProgramFolder = "C:\\Prog\\";
  }

  // Reads settings and both menus; "OK" or "line N: message".
  std::string Read(const std::string& script) {
    Reader.SetScript(Split(script));
    try {
      // Settings come before menus whatever their order in the script, so a menu line can name a
      // service whose [Services] section stands further down. Parse errors become text; another
      // kind of exception leaves this method and fails the test. What was built before the error
      // stays in the harness for inspection.
      fakes::ReadSettingsAndMenus(Reader, Left, Right);
    } catch (const EParseError& e) {
      return "line " + std::to_string(e.LineNumber) + ": " + Utf16ToUtf8(e.Message());
    }
    return "OK";
  }

  std::string Var(const char* name) {
    for (auto& v : Variables)
      if (v->Name == AnsiToUtf16(name)) return Utf16ToUtf8(v->GetValue());
    return "<none>";
  }
};

TBitmap Picture(int w, int h, uint32_t fill = 0) { return TBitmap(w, h, fill); }

}  // namespace

// ---- Every message of the settings and menu rows -------------------------------------

TEST(ConfigReader, EveryMessageOfSettingsAndMenusWithItsLine) {
  // The message repeats a parameter or directive as the script spells it ("trayicon", "root"), but
  // gives keyword values in upper case ("Stat" becomes "STAT", "hkcu" becomes "HKCU"). The cases
  // without the tray block test the tray directives themselves or their absence, which the
  // appended block would hide or change.
  struct Case {
    std::string script;
    const char* expected;
    bool tray = true;  // append a valid tray icon block after the script
  } cases[] = {
      // [Config]
      {"[Config]\nID=a\nTrayIconAllRunning=x", "line 3: Integer expected on parameter \"TrayIconAllRunning\"", false},
      {"[Config]\nServiceCheckInterval = 5s", "line 2: Integer expected on parameter \"ServiceCheckInterval\""},
      {"[Config]\nTrayIcon=t.ico\nTrayIconAllRunning=0",
       "line 3: You cannot specify both the TrayIcon*Running and the TrayIcon directives in the [Config] section", false},
      {"[Config]\nTrayIconNoneRunning=0\nTrayIcon=t.ico",
       "line 3: You cannot specify both the TrayIcon*Running and the TrayIcon directives in the [Config] section", false},
      {"[Config]\nImageList=%Nothing%x.bmp",
       "line 2: Could not load the file \"%Nothing%x.bmp\" specified in the directive \"ImageList\""},
      {"[Config]\ntrayicon=missing.ico",
       "line 2: Could not load the file \"missing.ico\" specified in the directive \"trayicon\"", false},
      {"[Config]\nID=a\n\n; end",
       "line 4: No tray icon was specified. Please assign a tray icon by using one of the TrayIcon* directives in the "
       "[Config] section",
       false},
      {"[Config]\nTrayIconAllRunning=0\nTrayIconNoneRunning=0\n[Other]\n",
       "line 5: You have to specify all of the following directives in the [Config] section: TrayIconAllRunning, "
       "TrayIconSomeRunning and TrayIconNoneRunning",
       false},
      // [Variables]
      {"[Variables]\nType: Stat; Name: a", "line 2: Unknown variable type \"STAT\""},
      {"[Variables]\nName: a; Type: static", "line 2: You have to specify the variable's type first"},
      {"[Variables]\nType: prompt; Value: x",
       "line 2: The \"Value\" parameter is invalid in combination with this type of variable"},
      {"[Variables]\nroot: HKLM; Type: registry",
       "line 2: The \"root\" parameter is invalid in combination with this type of variable"},
      {"[Variables]\nType: static; Flags: ispath hidden", "line 2: Parameter \"Flags\" includes an unknown flag"},
      {"[Variables]\nType: registry; Name: r; Root: HKXX; Key: K; ValueName: V",
       "line 2: Invalid registry root \"HKXX\""},
      {"[Variables]\nType: registry; Name: r; Root: hkcu; Key: Nope; ValueName: V",
       "line 2: Could not open registry key \"HKCU\\Nope\""},
      {"[Variables]\nType: registry; Name: r; Root: HKLM; Key: Soft; ValueName: Broken",
       "line 2: Could not query registry value \"HKLM\\Soft\\Broken\""},
      {"[Variables]\nType: registry; Name: r; Root: HKLM; Key: Soft; ValueName: Missing",
       "line 2: Registry value \"HKLM\\Soft\\Missing\" has an invalid format: rdUnknown"},
      {"[Variables]\nType: registry; Name: r; Root: HKLM; Key: Soft; ValueName: Bin",
       "line 2: Registry value \"HKLM\\Soft\\Bin\" has an invalid format: rdBinary"},
      {"[Variables]\n\nType: commandline; Name: p; ParamName: port",
       "line 3: Command-line parameter \"port\" not found"},
      // menu settings
      {"[Menu.Left.Settings]\nBarVisible=maybe",
       "line 2: Unrecognized boolean value \"maybe\" (should be 1, 0, yes, no, on, off, true or false)"},
      {"[Menu.Right.Settings]\nBarSide = top", "line 2: Invalid value \"TOP\" on directive \"BarSide\""},
      {"[Menu.Left.Settings]\nBarWidth=wide", "line 2: Integer expected on parameter \"BarWidth\""},
      // a side bar the menu cannot draw
      {"[Menu.Left.Settings]\nBarWidth=2001", "line 2: Value \"2001\" out of range on directive \"BarWidth\" (0 to 2000)"},
      {"[Menu.Right.Settings]\nBarWidth=2147483647",
       "line 2: Value \"2147483647\" out of range on directive \"BarWidth\" (0 to 2000)"},
      {"[Menu.Left.Settings]\nBarWidth=-1", "line 2: Value \"-1\" out of range on directive \"BarWidth\" (0 to 2000)"},
      {"[Menu.Left.Settings]\nBarSpace=2147483647",
       "line 2: Value \"2147483647\" out of range on directive \"BarSpace\" (0 to 2000)"},
      {"[Menu.Right.Settings]\nBarSpace=-5", "line 2: Value \"-5\" out of range on directive \"BarSpace\" (0 to 2000)"},
      {"[Menu.Left.Settings]\nBarBorder=clReddish", "line 2: Invalid color specification on directive \"BarBorder\""},
      {"[Menu.Left.Settings]\nMenuFont=Tahoma,9,clNavy,heavy", "line 2: Unknown font style flag"},
      {"[Menu.Left.Settings]\nMenuFont=Tahoma, 9", "line 2: Invalid font specification"},
      {"[Menu.Left.Settings]\nSeparatorsFont=Tahoma,9,nocolour", "line 2: Invalid font specification"},
      {"[Menu.Left.Settings]\nBarPicturePicture=pics\\bar.bmp",
       "line 2: Could not load the file \"pics\\bar.bmp\" specified in the directive \"BarPicturePicture\""},
      // menu items
      {"[Menu.Left]\nType: button; Caption: x", "line 2: Unknown menu item type \"BUTTON\""},
      {"[Menu.Left]\nType: separator; Glyph: 1",
       "line 2: The \"Glyph\" parameter is invalid in combination with this type of menu item"},
      {"[Menu.Left]\nType: item; Caption: x; SubMenu: S",
       "line 2: The \"SubMenu\" parameter is invalid in combination with this type of menu item"},
      {"[Menu.Left]\nType: submenu; Caption: x; Action: exit",
       "line 2: The \"Action\" parameter is invalid in combination with this type of menu item"},
      {"[Menu.Left]\nType: item; Caption: x; Glyph: one", "line 2: Integer expected on parameter \"Glyph\""},
      {"[Menu.Left]\nType: item; Caption: x; Action: biaOptions", "line 2: Unknown action type \"BIAOPTIONS\""},
      {"[Menu.Left]\nType: item; Caption: x; Action: exit; FileName: a",
       "line 2: The \"FileName\" parameter is invalid in combination with this type of action"},
      {"[Menu.Left]\nType: item; Caption: x; Verb: open; Action: shellexecute",
       "line 2: The \"Verb\" parameter is invalid in combination with this type of action"},
      {"[Menu.Left]\nType: item; Caption: x; Action: run; FileName: a; ShowCmd: tiny",
       "line 2: Unknown ShowCmd type \"TINY\""},
      {"[Menu.Left]\nType: item; Caption: x; Action: service; Service: Nope; ServiceAction: stop",
       "line 2: Parameter \"Service\" specifies an unknown service"},
      {"[Menu.Left]\nType: item; Caption: x; Action: run; FileName: a; Service: Spooler",
       "line 2: The \"Service\" parameter is only valid in combination with \"ServiceSubMenu\" items or \"Service\" "
       "actions"},
      {"[Menu.Left]\nType: item; Caption: x; Action: service; Service: Spooler; ServiceAction: halt",
       "line 2: Unknown service action \"HALT\""},
      {"[Menu.Left]\nCaption: x; Action: exit", "line 2: Parameter \"Type\" expected"},
      {"[Menu.Left]\nType: item; Caption: Edit", "line 2: Parameter \"Action\" expected"},
      {"[Menu.Left]\nType: submenu; Caption: More", "line 2: Parameter \"SubMenu\" expected"},
      {"[Menu.Left]\nType: submenu; SubMenu: S", "line 2: Parameter \"Caption\" expected"},
      {"[Menu.Left]\nType: servicesubmenu; SubMenu: S", "line 2: Parameter \"Service\" expected"},
      {"[Menu.Left]\nType: item; Caption: x; Action: run", "line 2: Parameter \"FileName\" expected"},
      {"[Menu.Left]\nType: item; Caption: x; Action: multi", "line 2: Parameter \"Actions\" expected"},
      {"[Menu.Left]\nType: item; Caption: x; Action: service; Service: spooler",
       "line 2: Parameter \"ServiceAction\" expected"},
      {"[Menu.Left]\nType: ITEM; Caption: Go; Flags: ignoreerrors; Action: RUN",
       "line 2: Please specify action flags after specifying the action type"},
      {"[Menu.Left]\nType: ITEM; Caption: Go; Action: RUN; FileName: a; Flags: ignoreerrors often",
       "line 2: Parameter \"Flags\" includes an unknown flag"},
      {"[Menu.Left]\nType: ITEM; Caption: Go; Action: htmlwindow; HtmlWindowFlags: tiny",
       "line 2: Parameter \"HtmlWindowFlags\" includes an unknown flag"},
      {"[Menu.Left]\nType: ITEM; Caption: Go; Action: htmlwindow; Width: wide",
       "line 2: Integer expected on parameter \"Width\""},
      {"[StartupAction]\nAction: MULTI; Actions: Start; Flags: waituntilidle\n[Start]",
       "line 2: The \"waituntilidle\" flag is invalid in combination with this type of action"},
      {"[StartupAction]\nAction: shellexecute; FileName: a; Flags: waituntilterminated",
       "line 2: The \"waituntilterminated\" flag is invalid in combination with this type of action"},
      // action lines
      {"[LeftClickAction]\nFileName: a", "line 2: The \"FileName\" parameter is invalid in combination with this type of action"},
      {"[LeftClickAction]\nFlags: ignoreerrors", "line 2: Please specify action flags after specifying the action type"},
      {"[LeftClickAction]\nService: Spooler; Action: service",
       "line 2: The \"Service\" parameter is only valid in combination with \"ServiceSubMenu\" items or \"Service\" "
       "actions"},
      {"[LeftClickAction]\nParameters: x", "line 2: The \"Parameters\" parameter is invalid in combination with this type of action"},
      {"[RightClickAction]\n\nWorkingDir: c", "line 3: The \"WorkingDir\" parameter is invalid in combination with this type of action"},
      {"[DoubleClickAction]\nAction: run; FileName: a\nAction: service; ServiceAction: stop",
       "line 3: Parameter \"Service\" expected"},
      {"[StartupAction]\nAction: service; Service: spooler", "line 2: Parameter \"ServiceAction\" expected"},
      {"[StartupAction]\nActions: x", "line 2: The \"Actions\" parameter is invalid in combination with this type of action"},
      {"[StartupAction]\nSrc: x", "line 2: The \"Src\" parameter is invalid in combination with this type of action"},
      {"[StartupAction]\nShowCmd: hidden", "line 2: The \"ShowCmd\" parameter is invalid in combination with this type of action"},
      {"[StartupAction]\nServiceAction: stop", "line 2: The \"ServiceAction\" parameter is invalid in combination with this type of action"},
      {"[StartupAction]\nAction: run; FileName: a; Header: h",
       "line 2: The \"Header\" parameter is invalid in combination with this type of action"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // A new harness per case, so variables, services and menu items from one script cannot affect
    // the next.
    Harness h;
    // With this key open, the value "Missing" reaches the format check and is reported as
    // rdUnknown; key "Nope" is not listed and stops earlier with the message about opening the
    // key.
    h.Registry.OpenKeys.push_back({TRegistryRoot::HKLM, "Soft"});
    h.Registry.Values[{TRegistryRoot::HKLM, "Soft", "Broken"}] = {TRegistryReadResult::rrQueryFailed, {}};
    h.Registry.Values[{TRegistryRoot::HKLM, "Soft", "Bin"}] = {TRegistryReadResult::rrOk,
                                                               {TRegistryDataKind::rdBinary, "", 0}};
    h.Pictures.pictures[u"C:\\Prog\\t.ico"] = Picture(16, 16);
    // The extra sections go after the script so that the expected line numbers stay those of the
    // case. Spooler is declared last yet known to the menu and action lines, which name it in
    // either spelling, "Spooler" or "spooler".
    EXPECT_EQ(h.Read(c.tray ? c.script + "\n" + kTray + "\n[Services]\nName: Spooler" : c.script), c.expected);
  }
}

TEST(ConfigReader, CheckInitializedRaisesTheGeneralExceptionClass) {
  Harness h;
  // One required connection is removed after the wiring. Each entry point has to notice this
  // before it reads the script, which has no tray icon and would otherwise give ReadSettings a
  // parse error with a line number.
  h.Reader.TrayIcon = nullptr;
  h.Reader.SetScript({"[Config]", "ID=a"});
  // The plus sign turns each lambda into a plain function pointer, giving the list a single
  // element type to loop over. FAIL returns from the test, so the first entry point that
  // misbehaves ends it.
  for (auto read : {+[](Harness& x) { x.Reader.ReadSettings(); },
                    +[](Harness& x) { x.Reader.ReadBcBarPopupMenu(x.Left, "Menu.Left"); },
                    +[](Harness& x) { x.Reader.ReadMenu(x.Left.Items(), "Menu.Left"); },
                    +[](Harness& x) { x.Reader.ReadMultiAction(x.Startup, "StartupAction"); }}) {
    try {
      read(h);
      FAIL() << "no error";
    } catch (const EParseError&) {
      FAIL() << "raised as a parse error";
    } catch (const vr::Exception& e) {
      EXPECT_STREQ(e.ClassName(), "Exception");
      EXPECT_EQ(Utf16ToUtf8(e.Message()), msg::NotInitialized);
    }
  }
}

// ---- Settings sections ---------------------------------------------------------------

TEST(ConfigReader, VariablesFetchTheirValuesAndSeeOnlyTheLinesAbove) {
  Harness h;
  // The HKCU key is not in OpenKeys; a stored value is enough for the fake. The script reaches it
  // through " hkcu " with blanks around it and a key taken from %Key%, so trimming, case and
  // expansion are all needed to find it.
  h.Registry.Values[{TRegistryRoot::HKCU, "Software\\App", "Dir"}] = {
      TRegistryReadResult::rrOk, {TRegistryDataKind::rdExpandString, "%SystemRoot%\\x", 0}};
  // An integer travels in the third field with the text left empty, and the variable turns it into
  // decimal text, "-5".
  h.Registry.Values[{TRegistryRoot::HKLM, "Software\\App", "Port"}] = {
      TRegistryReadResult::rrOk, {TRegistryDataKind::rdInteger, "", -5}};
  // Makes the value "None" count as missing from an open key, in which case the DefaultValue "x"
  // is used instead of the format error.
  h.Registry.OpenKeys.push_back({TRegistryRoot::HKLM, "Software\\App"});
  h.System.Env["HOME_DIR"] = "D:\\home";
  // The parameter is found although the script asks for "port" and the argument reads
  // "-PORT=8080". The argument in front of it has a different name and must be passed over.
  h.Reader.CommandLineArgs = {"-other=1", "-PORT=8080"};
  fakes::FakePromptDialog dialog;
  h.Reader.PromptDialog = &dialog;
  EXPECT_EQ(h.Read(std::string("[Variables]\n"
                               "Type: static; Name: Before; Value: [%Later%]\n"
                               "Type: static; Name: Later; Value: L\n"
                               "Type: STATIC; Name: Key; Value: Software\\App\n"
                               "Type: registry; Name: Dir; Root:  hkcu ; Key: %Key%; ValueName: Dir\n"
                               "Type: registry; Name: Int; Root: HKLM; Key: Software\\App; ValueName: Port\n"
                               "Type: registry; Name: Fallback; Root: HKLM; Key: Software\\App; ValueName: None; "
                               "DefaultValue: x\n"
                               "Type: environment; Name: Home; EnvName: HOME_DIR\n"
                               "Type: environment; Name: Unset; EnvName: NOT_SET; DefaultValue: ignored\n"
                               "Type: commandline; Name: Port; ParamName: port\n"
                               "Type: commandline; Name: Other; ParamName: absent; DefaultValue: %Port%!\n"
                               "Type: prompt; Name: Pw; Flags: ispath; PromptCaption: C %Later%; PromptText: T; "
                               "DefaultValue: d\n") +
                   kTray),
            "OK");
  EXPECT_EQ(h.Var("Before"), "[%Later%]");  // not yet declared
  EXPECT_EQ(h.Var("Dir"), "%SystemRoot%\\x");  // taken as stored, not expanded
  EXPECT_EQ(h.Var("Int"), "-5");
  EXPECT_EQ(h.Var("Fallback"), "x");
  EXPECT_EQ(h.Var("Home"), "D:\\home");
  EXPECT_EQ(h.Var("Unset"), "");  // an unset variable is empty, not a failure
  EXPECT_EQ(h.Var("Port"), "8080");
  EXPECT_EQ(h.Var("Other"), "8080!");
  // One variable per line of the script and none added by the reader. This also guarantees that
  // back() below is the prompt variable, the last one declared.
  ASSERT_EQ(h.Variables.size(), 11u);
  auto* prompt = dynamic_cast<TPromptVariable*>(h.Variables.back().get());
  ASSERT_NE(prompt, nullptr);
  // The caption had %Later% expanded while the line was read, giving "C L". The value itself is
  // not fetched through Var here, because the test checks that reading alone leaves the dialog
  // unopened.
  EXPECT_EQ(prompt->Caption, u"C L");
  EXPECT_EQ(prompt->DefaultValue, u"d");
  EXPECT_EQ(prompt->Flags, vfIsPath);
  EXPECT_EQ(dialog.Shown, 0);  // nothing is asked while reading
}

// Every service of the script is opened in script order; a script that watches many
// services lists the installed ones first and asks the service manager to open only those.
// The services end alike whichever way: installed ones active, the others inactive.
TEST(ConfigReader, ServicesOpenedOnceListedOrNot) {
  auto script = [](int missing, const std::string& tail) {
    std::string s = "[Services]\nName: Apache2.4\n";
    for (int i = 0; i < missing; ++i) s += "Name: Missing" + std::to_string(i) + "\n";
    return s + "Name: Spooler\n" + tail;
  };
  struct Case {
    const char* name;
    std::string script;
    bool canList;
    std::u16string extraListed;
    bool readOk;
    int listings, openCalls, active;
  };
  // In the third case the listing is made and then not used, so both counters move: 1 listing and
  // 20 opens. In the last case the faulty service X is not opened, but the 20 read before it are
  // still handled through one listing and 2 opens.
  const Case cases[] = {
      {"many services, listed: only the installed ones opened", script(18, kTray), true, u"", true, 1, 2, 2},
      {"many services, no listing: each opened", script(18, kTray), false, u"", true, 0, 20, 2},
      {"a listed name not plain ASCII: each opened", script(18, kTray), true, u"Caf\u00e9", true, 1, 20, 2},
      {"a few services: each opened, nothing listed", script(3, kTray), true, u"", true, 0, 5, 2},
      {"a later line in error: those read before it are opened", script(18, "[Services]\nName: X; Bogus: y\n"),
       true, u"", false, 1, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.Scm.CanList = c.canList;
    if (!c.extraListed.empty()) h.Scm.ExtraListed = {c.extraListed};
    const std::string result = h.Read(c.script);
    EXPECT_EQ(result == "OK", c.readOk) << result;
    if (!c.readOk) EXPECT_EQ(result.substr(0, 8), "line 23:");  // the Services line, before anything else
    EXPECT_EQ(h.Scm.Listings, c.listings);
    EXPECT_EQ(h.Scm.OpenCalls, c.openCalls);
    int active = 0;
    // Active() is a bool, so the sum counts the services that were opened successfully.
    for (const auto& s : h.Services) active += s->Active();
    EXPECT_EQ(active, c.active);
    ASSERT_GE(h.Services.size(), 2u);
    // The list keeps the script's order even when just the installed services were opened:
    // Apache2.4 is first and Missing0, which is inactive, comes second.
    EXPECT_TRUE(h.Services.front()->Active());
    EXPECT_FALSE(h.Services[1]->Active());
  }
}

TEST(ConfigReader, ServicesConfigAndMessages) {
  Harness h;
  h.Pictures.pictures[u"C:\\Prog\\img\\glyphs.bmp"] = Picture(40, 16, 0xFF00FF);
  h.Pictures.pictures[u"D:\\abs\\tray.ico"] = Picture(16, 16, 1);
  h.Pictures.pictures[u"\\\\srv\\share\\x.bmp"] = Picture(16, 16, 1);
  EXPECT_EQ(h.Read("[Variables]\nType: static; Name: Img; Value: img\n"
                   "[Services]\nName: Apache2.4\nName: NotInstalled\n"
                   "[Config]\nImageList=%Img%\\glyphs.bmp\nServiceCheckInterval=5\nTrayIcon=D:\\abs\\tray.ico\n"
                   "ServiceGlyphRunning=3\nServiceGlyphPaused=$4\nServiceGlyphStopped=-1\nID=my id\n"
                   "AboutHeader=x\nAboutVersion=y\nAboutTextFile=z\n"
                   "[Messages]\nAllRunningHint=%n up\nNoneRunningHint=\n"),
            "OK");
  ASSERT_EQ(h.Services.size(), 2u);
  EXPECT_TRUE(h.Services[0]->Active());
  EXPECT_FALSE(h.Services[1]->Active());  // accepted, stays inactive
  EXPECT_EQ(h.Images.Count(), 2);         // 40 pixels wide: two whole 16-pixel images
  // The transparent colour is the image's own bottom-left pixel: row 15 is the last row of a
  // 16-pixel image.
  EXPECT_EQ(h.Images.Image(0).TransparentColor(), h.Images.Image(0).PixelColor(0, 15));
  // The directive is in seconds and the timer takes milliseconds: 5 becomes 5000.
  EXPECT_EQ(h.Timer.Value, 5000u);
  EXPECT_EQ(h.Tray.Sets, 1);
  EXPECT_EQ(h.Reader.ServiceGlyphRunning(), 3);
  // Numbers may be written in hexadecimal with a dollar sign, so "$4" gives 4. A negative glyph
  // number, as for the stopped state, is accepted as it stands.
  EXPECT_EQ(h.Reader.ServiceGlyphPaused(), 4);
  EXPECT_EQ(h.Reader.ServiceGlyphStopped(), -1);
  // The script sets TrayIcon, which excludes the three index directives, so the index keeps its
  // unset value of -1.
  EXPECT_EQ(h.Reader.TrayIconAllRunning(), -1);
  EXPECT_EQ(h.Reader.ID(), "my id");
  // The hints keep %n and %t as written. SomeRunningHint does not appear in the script and has its
  // built-in text, while the empty NoneRunningHint directive counts as given and replaces the
  // built-in text with nothing.
  EXPECT_EQ(h.Reader.AllRunningHint(), "%n up");
  EXPECT_EQ(h.Reader.SomeRunningHint(), "%n of %t service(s) running");
  EXPECT_EQ(h.Reader.NoneRunningHint(), "");

  // A network path is taken as it stands.
  Harness n;
  n.Pictures.pictures[u"\\\\srv\\share\\x.bmp"] = Picture(16, 16, 1);
  EXPECT_EQ(n.Read("[Config]\nImageList=\\\\srv\\share\\x.bmp\n" + std::string(kTray)), "OK");
  EXPECT_EQ(n.Images.Count(), 1);
}

TEST(ConfigReader, ServiceCheckIntervalRefusesMillisecondsThatDoNotFit) {
  // The limit comes from multiplying by 1000 in a signed 32-bit range: 2147483 gives 2147483000,
  // which fits, and 2147484 gives 2147484000, which does not. 4294968 is there because its product
  // would wrap in 32 unsigned bits to just 704 milliseconds.
  for (auto [value, expected] : std::initializer_list<std::pair<const char*, const char*>>{
           {"0", "OK"}, {"2147483", "OK"}, {"2147484", "Integer"}, {"4294968", "Integer"},
           {"-1", "Integer"}, {"99999999999", "Integer"}}) {
    SCOPED_TRACE(value);
    Harness h;
    // A marker that no accepted case produces, so an interval that was changed before the refusal
    // would show.
    h.Timer.Value = 7;
    // The script ends up with two [Config] sections, and the accepted values show that both are
    // read: the interval comes from the first and the tray icons from the second.
    const std::string r = h.Read(std::string("[Config]\nServiceCheckInterval=") + value + "\n" + kTray);
    if (std::string(expected) == "OK") {
      EXPECT_EQ(r, "OK");
      EXPECT_EQ(h.Timer.Value, uint32_t(std::stoul(value)) * 1000u);
    } else {
      EXPECT_EQ(r, "line 2: Integer expected on parameter \"ServiceCheckInterval\"");
      EXPECT_EQ(h.Timer.Value, 7u);  // untouched, not wrapped
    }
  }
}

TEST(ConfigReader, HtmlActionsAndClickGroups) {
  Harness h;
  // Dropping the first 9 characters removes "[Config]" and its newline, so the tray directives
  // continue the section already begun. HtmlActions is split at each single space, so the doubled
  // one yields an empty name.
  EXPECT_EQ(h.Read("[Config]\nHtmlActions=one  two ONE\n" + std::string(kTray).substr(9) +
                   "\n[one]\nAction: exit\nAction: options\n[two]\nAction: multi; Actions: one\n"
                   "[StartupAction]\nAction: ReadConfig\n[DoubleClickAction]\nAction: run; FileName: x\n"),
            "OK");
  EXPECT_EQ(h.HtmlActions.Count(), 3);  // "one", "" and "two"; ONE is the same as one
  ASSERT_NE(h.HtmlActions.Find("ONE"), nullptr);
  EXPECT_EQ(h.HtmlActions.Find("one")->Count(), 2);
  ASSERT_NE(h.HtmlActions.Find(""), nullptr);
  EXPECT_EQ(h.HtmlActions.Find("")->Count(), 0);
  // A multi action counts as one entry of its group; the two actions of [one] are held inside it
  // and are not copied into [two].
  EXPECT_EQ(h.HtmlActions.Find("two")->Count(), 1);
  ASSERT_EQ(h.Startup.Count(), 1);
  auto* builtIn = dynamic_cast<TVRBuiltInAction*>(&h.Startup.Items(0));
  ASSERT_NE(builtIn, nullptr);
  // Scripts name built-in actions without the enumerator's prefix and in any case: "ReadConfig" is
  // accepted, while "biaOptions" is refused as an unknown action type.
  EXPECT_EQ(builtIn->BuiltInAction, TBuiltInAction::biaReadConfig);
  builtIn->ExecuteAction();  // OnExecute is the reader's handler
  EXPECT_EQ(h.BuiltInsRun, std::vector<TVRBuiltInAction*>{builtIn});
  EXPECT_EQ(h.DoubleClick.Count(), 1);
  EXPECT_EQ(h.LeftClick.Count(), 0);  // missing section: empty group
}

// ---- Menus ----------------------------------------------------------------------------

TEST(ConfigReader, MenuItemsHoldTheirActionsServicesAndSubItems) {
  Harness h;
  EXPECT_EQ(h.Read(std::string(kTray) +
                   "\n[Services]\nName: Spooler\n"
                   "[Menu.Left]\n"
                   "Type: item; Caption: Go; Glyph: 2; Action: run; FileName: a.exe\n"
                   "Type: separator\n"
                   "Type: SEPARATOR; Caption: Tools\n"
                   "Type: servicesubmenu; Service: spooler; SubMenu: Svc\n"
                   "Type: submenu; Caption: A; SubMenu: Shared\n"
                   "Type: submenu; Caption: B; SubMenu: Shared\n"
                   "[Svc]\n"
                   "Type: item; Caption: Stop; Action: SERVICE; Service: spooler; ServiceAction: stop; Flags: "
                   "waituntilidle\n"
                   "[Shared]\n"
                   "Type: item; Caption: S; Action: exit\n"),
            "OK");
  TMenuItem& root = h.Left.Items();
  ASSERT_EQ(root.Count(), 6);
  TMenuItem& go = root.Items(0);
  EXPECT_EQ(go.Caption(), u"Go");
  EXPECT_EQ(go.ImageIndex(), 2);
  // The store is the way from a menu item to its action. The item's Tag carries the same pointer,
  // so the two must agree.
  auto* run = dynamic_cast<TVRRunAction*>(h.Items.ActionOf(&go));
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(go.Tag(), reinterpret_cast<intptr_t>(run));
  EXPECT_EQ(run->FileName, "a.exe");
  // A click reaches the reader's OnSelectMenuItem handler with the item itself, not with its
  // action.
  go.Click();
  EXPECT_EQ(h.Clicked, std::vector<TMenuItem*>{&go});

  // A separator is marked by the caption "-", so the Caption text from the script is kept in Hint,
  // and it is empty when the line gives none.
  EXPECT_EQ(root.Items(1).Caption(), u"-");
  EXPECT_EQ(root.Items(1).Hint(), u"");
  EXPECT_EQ(root.Items(2).Hint(), u"Tools");
  EXPECT_EQ(root.Items(2).Tag(), 0);

  TMenuItem& svc = root.Items(3);
  EXPECT_EQ(svc.Caption(), u"");
  // What Tag points to depends on the item type: the action for a command item, the service for a
  // service submenu, and 0 for separators and plain submenus. Code that casts Tag has to check the
  // type first.
  EXPECT_EQ(svc.Tag(), reinterpret_cast<intptr_t>(h.Services[0].get()));
  EXPECT_EQ(h.Items.Find(&svc)->Type, TMenuItemType::itServiceSubMenu);
  ASSERT_EQ(svc.Count(), 1);
  auto* stop = dynamic_cast<TVRServiceAction*>(h.Items.ActionOf(&svc.Items(0)));
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(stop->Service, h.Services[0].get());
  EXPECT_EQ(stop->Action, TServiceAction::saStop);
  // This flag is allowed on service actions, though the same flag on a multi action is a parse
  // error.
  EXPECT_EQ(stop->Flags, afWaitUntilIdle);

  // Two submenus naming the same section get their own items and actions.
  TMenuItem& a = root.Items(4);
  TMenuItem& b = root.Items(5);
  ASSERT_EQ(a.Count(), 1);
  ASSERT_EQ(b.Count(), 1);
  EXPECT_NE(&a.Items(0), &b.Items(0));
  EXPECT_NE(h.Items.ActionOf(&a.Items(0)), h.Items.ActionOf(&b.Items(0)));
  EXPECT_EQ(a.Tag(), 0);
  // Six items at the top, one under the service submenu, and the single line of [Shared] built
  // twice, once under each parent, make 9.
  EXPECT_EQ(h.Items.Count(), 9);
}

TEST(ConfigReader, AFailingLineDiscardsItsItemSubItemsAndActions) {
  Harness h;
  // The failing line is three sections deep. By then Dropped, Built, Deeper and Fine exist as well
  // as the bad item itself, and the error has to take all of them away while it passes up through
  // the nested reads.
  const std::string r = h.Read(std::string(kTray) +
                               "\n[Menu.Left]\n"
                               "Type: item; Caption: Kept; Action: exit\n"
                               "Type: submenu; Caption: Dropped; SubMenu: Inner\n"
                               "Type: item; Caption: Never; Action: exit\n"
                               "[Inner]\n"
                               "Type: item; Caption: Built; Action: options\n"
                               "Type: submenu; Caption: Deeper; SubMenu: Deep\n"
                               "[Deep]\n"
                               "Type: item; Caption: Fine; Action: exit\n"
                               "Type: item; Caption: Bad; Action: teleport\n");
  EXPECT_EQ(r, "line 14: Unknown action type \"TELEPORT\"");
  ASSERT_EQ(h.Left.Items().Count(), 1);  // the menu keeps the items before the failing line
  EXPECT_EQ(h.Left.Items().Items(0).Caption(), u"Kept");
  EXPECT_EQ(h.Items.Count(), 1);  // the store holds no entry of a freed item
}

TEST(ConfigReader, ATypeAfterOtherParametersIsCheckedAsIfItCameFirst) {
  // With Type last, the parameters before it have been taken in without knowing the item type, so
  // they must be checked once the type is known. Glyph shows that the answer depends on the type:
  // a submenu accepts it and a service submenu does not.
  struct Case {
    const char* line;
    const char* expected;
  } cases[] = {
      {"Caption: Quit; Action: exit; Type: item", "OK"},
      {"Caption: Go; Action: run; FileName: x; Type: separator",
       "line 6: The \"Action\" parameter is invalid in combination with this type of menu item"},
      {"Caption: Go; Action: exit; Type: submenu; SubMenu: S",
       "line 6: The \"Action\" parameter is invalid in combination with this type of menu item"},
      {"Caption: Go; glyph: 1; Type: servicesubmenu; Service: spooler; SubMenu: S",
       "line 6: The \"glyph\" parameter is invalid in combination with this type of menu item"},
      {"Caption: Go; Glyph: 1; Type: submenu; SubMenu: S", "OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Harness h;
    EXPECT_EQ(h.Read(std::string(kTray) + "\n[Menu.Left]\n" + c.line + "\n[Services]\nName: Spooler\n[S]\n"),
              c.expected);
    // Every item the menu holds has its action when it is a command item.
    for (int i = 0; i < h.Left.Items().Count(); ++i) {
      const TMenuItem& item = h.Left.Items().Items(i);
      const auto* e = h.Items.Find(&item);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->Type == TMenuItemType::itItem, e->Action != nullptr);
    }
  }
}

TEST(ConfigReader, MenuSettingsApplyToTheBarMenuModel) {
  Harness h;
  // The properties below start out opposite to what the script should produce, so an expectation
  // cannot hold just because of a default value.
  h.Pictures.pictures[u"C:\\Prog\\bar.bmp"] = Picture(8, 6, 0x00FF0000);
  h.Left.Bar().SetWidth(99);  // a directive that does not appear leaves the property
  h.Left.Bar().BarCaption().SetVisible(false);
  h.Left.Bar().BarPicture().SetVisible(false);
  h.Left.Bar().BarPicture().Picture();
  // Gives the side bar a finished drawing, so that the check at the end can tell whether reading
  // the settings threw it away.
  h.Left.GetBarProtected().GetBarDoubleBuffer().SetSize(4, 4);
  EXPECT_EQ(h.Read(std::string(kTray) +
                   "\n[Menu.Left.Settings]\n"
                   "AutoHotkeys=no\nAutoLineReduction=YES\nBarCaptionCaption=Stack\nBarSide=Right\n"
                   "BarGradientStart=$00FF0000\nBarGradientEnd=clRed\nBarPicturePicture=bar.bmp\n"
                   "MenuFont=Tahoma,9,clNavy,bold italic\nSeparatorsFont=Arial\nSeparatorsSeparatorStyle=shortline\n"
                   "BarCaptionFont=Verdana,10\n"
                   "[Menu.Right.Settings]\nAutoHotkeys=no\nBarVisible=off\n"),
            "OK");
  EXPECT_EQ(h.Left.AutoHotkeys(), TMenuAutoFlag::maManual);
  EXPECT_EQ(h.Left.AutoLineReduction(), TMenuAutoFlag::maAutomatic);
  EXPECT_EQ(h.Left.Bar().Width(), 99);
  EXPECT_EQ(h.Left.Bar().BarCaption().Caption(), u"Stack");
  // The script has no directive for this; giving a caption turns the bar caption on. Loading a
  // picture does the same for the bar picture.
  EXPECT_TRUE(h.Left.Bar().BarCaption().Visible());
  EXPECT_EQ(h.Left.Bar().Side(), TSide::sRight);
  EXPECT_EQ(h.Left.Bar().GradientStart(), 0x00FF0000);
  EXPECT_EQ(h.Left.Bar().GradientEnd(), clRed);
  EXPECT_TRUE(h.Left.Bar().BarPicture().Visible());
  EXPECT_EQ(h.Left.Bar().BarPicture().Picture().Width(), 8);
  // Naming a menu font switches the system font off, without which the chosen font would have no
  // effect. The separators have a switch of their own.
  EXPECT_FALSE(h.Left.UseSystemFont());
  EXPECT_EQ(h.Left.MenuFont().Name(), u"Tahoma");
  EXPECT_EQ(h.Left.MenuFont().Size(), 9);
  EXPECT_EQ(h.Left.MenuFont().Color(), clNavy);
  EXPECT_EQ(h.Left.MenuFont().Style(), TFontStyle::fsBold | TFontStyle::fsItalic);
  EXPECT_FALSE(h.Left.Separators().UseSystemFont());
  EXPECT_EQ(h.Left.Separators().Font().Name(), u"Arial");
  EXPECT_EQ(h.Left.Separators().SeparatorStyle(), TSeparatorStyle::ssShortLine);
  // Font styles are added to the ones the font has.
  EXPECT_TRUE(HasStyle(h.Left.Bar().BarCaption().Font().Style(), TFontStyle::fsBold));
  EXPECT_EQ(h.Left.Bar().BarCaption().Font().Name(), u"Verdana");
  // The side bar is drawn anew.
  EXPECT_FALSE(h.Left.GetBarProtected().HasBarDoubleBuffer());
  EXPECT_FALSE(h.Right.Bar().Visible());

  // A picture that does not load leaves Visible as it was.
  Harness f;
  // Hidden beforehand, so the check after the failed read shows that Visible is set after the
  // picture has loaded and not before.
  f.Left.Bar().BarPicture().SetVisible(false);
  EXPECT_EQ(f.Read(std::string(kTray) + "\n[Menu.Left.Settings]\nBarPicturePicture=none.bmp\n"),
            "line 6: Could not load the file \"none.bmp\" specified in the directive \"BarPicturePicture\"");
  EXPECT_FALSE(f.Left.Bar().BarPicture().Visible());
}

TEST(ConfigReader, ParseBooleanAndParseFont) {
  for (const char* t : {"1", "yes", "TRUE", "On"}) EXPECT_TRUE(TVRConfigReader::ParseBoolean(t)) << t;
  for (const char* t : {"0", "No", "false", "OFF"}) EXPECT_FALSE(TVRConfigReader::ParseBoolean(t)) << t;
  // These functions are called without a script and so have no line to report; they raise the
  // general exception. The message cases above show the same texts with the line number added.
  EXPECT_THROW(TVRConfigReader::ParseBoolean("2"), vr::Exception);

  TFont font;
  // An underline set beforehand shows that parsed styles are combined with the existing ones: the
  // result is underline and bold.
  font.SetStyle(uint8_t(TFontStyle::fsUnderline));
  // Fields are name, size, colour and styles; a fifth field is passed over. Colours are stored
  // with red in the lowest byte, so $000000FF equals clRed.
  TVRConfigReader::ParseFont("Courier,11,$000000FF,bold,ignored", font);
  EXPECT_EQ(font.Name(), u"Courier");
  EXPECT_EQ(font.Size(), 11);
  EXPECT_EQ(font.Color(), clRed);
  EXPECT_EQ(font.Style(), TFontStyle::fsUnderline | TFontStyle::fsBold);
  TVRConfigReader::ParseFont("Arial", font);  // only the name changes
  EXPECT_EQ(font.Name(), u"Arial");
  EXPECT_EQ(font.Size(), 11);
  // A field may be left out together with all that follow it, but once its comma is there it must
  // be valid, and blanks are not trimmed: " clRed" and "9 " are both refused.
  for (const char* bad : {"Arial,", "Arial,x", "Arial,9,", "Arial,9, clRed", "Arial,9 "}) {
    TFont f;
    try {
      TVRConfigReader::ParseFont(bad, f);
      ADD_FAILURE() << bad;
    } catch (const vr::Exception& e) {
      EXPECT_EQ(Utf16ToUtf8(e.Message()), "Invalid font specification") << bad;
    }
    // The name is valid in each of these strings, so finding it unchanged shows that all the
    // fields are checked before the first one is applied.
    EXPECT_EQ(f.Name(), TFont().Name()) << "nothing applied for " << bad;
  }
}

// ---- Cycles and limits of nested reads ----------------------------------------------------

TEST(ConfigReader, CyclesAreParseErrorsOnTheLineThatClosesThem) {
  // A cycle means naming a section that is still being read further up the chain. Names are
  // compared without case, so "a" closes the loop begun by "A", and the message quotes the
  // spelling of the closing line. Groups read through HtmlActions follow the same rule.
  struct Case {
    const char* script;
    const char* expected;
  } cases[] = {
      {"[Menu.Left]\nType: submenu; Caption: A; SubMenu: A\n[A]\nType: submenu; Caption: B; SubMenu: B\n"
       "[B]\nType: item; Caption: ok; Action: exit\nType: submenu; Caption: back; SubMenu: a\n",
       "line 7: Section \"a\" refers back to itself: it is already being read through SubMenu or Actions"},
      {"[Menu.Right]\nType: submenu; Caption: self; SubMenu: Menu.Right\n",
       "line 2: Section \"Menu.Right\" refers back to itself: it is already being read through SubMenu or Actions"},
      {"[StartupAction]\nAction: multi; Actions: G\n[G]\nAction: multi; Actions: H\n[H]\nAction: multi; Actions: G\n",
       "line 6: Section \"G\" refers back to itself: it is already being read through SubMenu or Actions"},
      {"[StartupAction]\nAction: multi; Actions: StartupAction\n",
       "line 2: Section \"StartupAction\" refers back to itself: it is already being read through SubMenu or Actions"},
      {"[Config]\nHtmlActions=loop\n[loop]\nAction: multi; Actions: LOOP\n",
       "line 4: Section \"LOOP\" refers back to itself: it is already being read through SubMenu or Actions"},
      // A menu item's multi action naming a section that its own submenu chain reads is no cycle.
      {"[Menu.Left]\nType: submenu; Caption: A; SubMenu: A\n[A]\nType: item; Caption: x; Action: multi; Actions: G\n"
       "[G]\nAction: exit\n",
       "OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Harness h;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(h.Read(std::string(c.script) + kTray), c.expected);
    // The refusal has to come from recognising the repeated section, which takes almost no time,
    // and not from building items until one of the limits stops the read.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
}

TEST(ConfigReader, NestingThatWouldBlowUpIsRefused) {
  // Ten sections, each naming the next ten times: 10^10 items if read out.
  std::string wide = std::string(kTray) + "\n[Menu.Left]\nType: submenu; Caption: s; SubMenu: S0\n";
  // Sections S0 to S8 each name the next one ten times and S9 holds ten command items. The chain
  // is just 12 levels deep, counting Menu.Left and G, and contains no cycle, so the limit on built
  // objects is the one that has to stop it.
  for (int s = 0; s < 10; ++s) {
    wide += "[S" + std::to_string(s) + "]\n";
    for (int i = 0; i < 10; ++i)
      wide += s < 9 ? "Type: submenu; Caption: s; SubMenu: S" + std::to_string(s + 1) + "\n"
                    : "Type: item; Caption: x; Action: multi; Actions: G\n";
  }
  wide += "[G]\nAction: exit\n";
  Harness h;
  const std::string r = h.Read(wide);
  EXPECT_NE(r.find("The script builds more than 30000 menu items and actions"), std::string::npos) << r;
  // The counter must not pass the limit, so the check comes before an object is made and not
  // after.
  EXPECT_LE(h.Reader.BuiltObjects(), MaxBuiltObjects);
  // The single top-level submenu was still being filled when the limit was hit, so it is discarded
  // with everything below it and the menu is empty.
  EXPECT_EQ(h.Left.Items().Count(), 0);

  // A chain deeper than the limit.
  std::string deep = std::string(kTray) + "\n[Menu.Left]\nType: submenu; Caption: s; SubMenu: D1\n";
  // Each section adds a single item, so the object limit is far away and the depth limit alone is
  // tested. The chain runs to D40, well past the point of refusal.
  for (int s = 1; s <= 40; ++s)
    deep += "[D" + std::to_string(s) + "]\nType: submenu; Caption: s; SubMenu: D" + std::to_string(s + 1) + "\n";
  Harness d;
  const std::string rd = d.Read(deep);
  // Menu.Left is level 1, D1 level 2, ... D31 level 32; its line asks for a 33rd.
  EXPECT_EQ(rd, "line " + std::to_string(6 + 2 * 31) +
                    ": SubMenu and Actions references are nested more than 32 levels deep");
}
