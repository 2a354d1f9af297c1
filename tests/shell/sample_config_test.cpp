// The sample configuration (examples/Vantorel.ini) loaded by the main form through the
// real configuration reader, over fakes of the platform: what a user of the sample sees.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "fakes/barmenu_fakes.hpp"
#include "fakes/fake_service_manager.hpp"
#include "fakes/fake_system_info.hpp"
#include "fakes/memory_file_port.hpp"
#include "fakes/memory_registry.hpp"
#include "shell/config_reader_adapter.hpp"
#include "shell/main_form.hpp"

using namespace vr;
using namespace vr::shell;

namespace {

const std::u16string kExe = u"C:\\demo\\Vantorel.exe";
const std::u16string kIni = u"C:\\demo\\Vantorel.ini";

// Answers each registry read a script makes with "key not opened" and leaves the data argument
// untouched, so no result depends on the machine running the test. It is separate from
// Host::registry, which the form reaches through its host.
struct NoRegistry : script::IRegistryReader {
  script::TRegistryReadResult ReadValue(script::TRegistryRoot, const AnsiString&, const AnsiString&,
                                        script::TRegistryData&) override {
    return script::TRegistryReadResult::rrKeyNotOpened;
  }
};

// Records stops and terminations instead of performing them. A test fills names before it clicks
// Exit, because IniServiceNames hands out whatever stands there at the time of the call.
class Tray : public ITrayPlatform {
 public:
  std::vector<std::u16string> stopped;
  int terminated = 0;
  // An error box from the tray fails the test at once. Host::ShowErrorBox collects its texts
  // instead, so that a test can print or check them.
  void ShowErrorBox(const std::u16string& t) override { ADD_FAILURE() << Utf16ToUtf8(t); }
  void ShowWarningBox(const std::u16string&) override {}
  void ShowPlainMessage(const std::u16string&) override {}
  bool OptionsWindowOpen() override { return false; }
  void OpenOptionsWindow() override {}
  std::vector<AnsiString> IniServiceNames() override { return names; }
  bool StopServiceByName(const std::u16string&, const std::u16string& n) override {
    stopped.push_back(n);
    return true;
  }
  void Terminate() override { ++terminated; }
  bool OpenServicesConsole(const AnsiString&) override { return true; }
  void ReadConfig() override {}
  void ReloadConfigWithWait() override {}
  std::vector<AnsiString> names;
};

// The form's whole surroundings in memory. Captions, hints and icons are appended on each call, so
// back() is the latest one, and comparing a whole vector also checks how often the form set it.
class Host : public IMainFormHost {
 public:
  fakes::MemoryFilePort files;
  fakes::MemoryRegistry registry;
  fakes::FakeProtection protection;
  fakes::FakeSystemInfo sys;
  Tray tray;
  uint32_t interval = 0;
  std::vector<std::u16string> boxes, hints;
  std::vector<int> icons;
  std::vector<AnsiString> captions;
  std::u16string ExePath() override { return kExe; }
  std::u16string ExeFileVersion() override { return u"1.0.0.0"; }
  std::vector<AnsiString> CommandLineArgs() override { return {}; }
  IFilePort& Files() override { return files; }
  // Answers from the same map that Files() reads, so a script stored by Program::Start both exists
  // and can be read.
  bool FileExists(const std::u16string& p) override { return files.files.count(p) > 0; }
  std::u16string WindowsVersionText() override { return u"Windows 10"; }
  IRegistry& Registry() override { return registry; }
  IDataProtection& Protection() override { return protection; }
  void ShowErrorBox(const std::u16string& t) override { boxes.push_back(t); }
  void SetClipboardText(const std::u16string&) override {}
  void Terminate() override {}
  void ExitProcessNow(int code) override { exitedWith = code; }
  // Stays at -1 until ExitProcessNow is called, which lets a test tell "never exited" from an exit
  // with code 0.
  int exitedWith = -1;
  TMutexResult CreateInstanceMutex(const AnsiString&) override { return TMutexResult::Created; }
  void SetCaption(const AnsiString& c) override { captions.push_back(c); }
  uint32_t TimerInterval() override { return interval; }
  void SetTimerInterval(uint32_t ms) override { interval = ms; }
  // No timer ever fires here. A test that wants the periodic check calls CheckServicesTimerTimer
  // itself.
  void EnableTimer(bool) override {}
  void SetTrayIconIndex(int i) override { icons.push_back(i); }
  void SetTrayHint(const std::u16string& h) override { hints.push_back(h); }
  void SetTrayMenus(TBcBarPopupMenu*, TBcBarPopupMenu*) override {}
  void SetFixedTrayIcon(const TBitmap&) override {}
  void ShowQuietIcon(const std::u16string&) override {}
  void HideQuietIcon() override {}
  std::optional<std::u16string> CheckForUpdate() override { return std::nullopt; }
  TBitmap LoadPicture(const std::u16string&) override { return TBitmap(); }
  script::ISystemInfo& SystemInfo() override { return sys; }
  ITrayPlatform& TrayPlatform() override { return tray; }
};

// Opened as binary so the line ends reach the reader as they are in the file. A file that cannot
// be opened gives an empty string, which the caller must check before using it.
std::string ReadSample() {
  std::ifstream f(std::string(VR_FIXTURES) + "/../../examples/Vantorel.ini", std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The main form over the real configuration reader and the fakes above.
struct Program {
  // Declaration order matters: members are destroyed in reverse, so the form goes first, while the
  // reader factory, runner, state and host passed to it still exist.
  fakes::FakeServiceManager scm;
  Host host;
  fakes::FakeImageLoader images;
  NoRegistry registry;
  script::TActionEnvironment env;
  script::TActionRunner runner;
  TMainFormState state;
  std::unique_ptr<TScriptConfigReaderFactory> readers;
  std::unique_ptr<TMainForm> form;

  // Stores the script under kIni, wires the ports and creates the form. Call it after the fake
  // services and pictures are set up, because the configuration is loaded, and its start-up action
  // run, before it returns.
  TMainForm& Start(const std::string& script, script::IPromptDialog* prompt = nullptr) {
    host.files.files[kIni] = script;
    TScriptConfigReaderFactory::TPorts ports;
    ports.Host = &host;
    ports.ServiceManager = &scm;
    ports.Environment = &env;
    ports.ImageLoader = &images;
    ports.Registry = &registry;
    ports.PromptDialog = prompt;
    readers = std::make_unique<TScriptConfigReaderFactory>(ports);
    form = std::make_unique<TMainForm>(host, *readers, runner, state);
    // Create runs apart from the constructor, after form has been assigned. A prompt may appear
    // during this call, and the reload it requests reaches the form through program->form, which
    // would still be null if both happened in one expression.
    form->Create();
    return *form;
  }
  std::u16string FirstBox() const { return host.boxes.empty() ? u"" : host.boxes[0]; }
};

}  // namespace

TEST(SampleConfiguration, LoadsWithItsServicesMenusHintsAndStartup) {
  const std::string sample = ReadSample();
  ASSERT_FALSE(sample.empty());
  Program p;
  fakes::FakeServiceManager& scm = p.scm;
  Host& host = p.host;
  for (const char* n : {"HarbexWeb", "HarbexDb", "HarbexMail"}) {
    // n + 6 skips the six letters of "Harbex", so HarbexWeb gets the display name "Vantorel demo
    // Web" that the left menu must show later.
    scm.Services[n].DisplayName = std::string("Vantorel demo ") + (n + 6);
    scm.Services[n].Accepted = script::acceptStop | script::acceptPauseContinue;
  }
  // Only the database service runs before the start. The start-up action adds the web service and
  // the mail service stays down, which gives the 2 of 3 in the hint.
  scm.Services["HarbexDb"].State = script::ssRunning;
  // A strip 96 pixels wide and 16 high holds 96 / 16 = 6 square pictures, the count expected of
  // the image list below.
  p.images.pictures[u"C:\\demo\\vantorel16.bmp"] = TBitmap(96, 16);
  p.images.pictures[u"C:\\demo\\vantorel.ico"] = TBitmap(16, 16);
  TMainForm& form = p.Start(sample);

  EXPECT_TRUE(host.boxes.empty()) << (host.boxes.empty() ? "" : Utf16ToUtf8(host.boxes[0]));
  EXPECT_EQ(host.captions, std::vector<AnsiString>{"Vantorel[VantorelDemo]"});
  EXPECT_EQ(host.interval, 2000u);
  ASSERT_EQ(form.Services().size(), 3u);
  EXPECT_EQ(form.ImageList().Count(), 6);
  // The start-up action asked the web service to start.
  EXPECT_NE(scm.Services["HarbexWeb"].State, script::ssStopped);

  // Set by hand so that the hint does not depend on how far the fake manager carried the start
  // request. The check above accepts any state but stopped.
  scm.Services["HarbexWeb"].State = script::ssRunning;
  form.CheckServicesTimerTimer();
  EXPECT_EQ(host.hints.back(), u"Vantorel: 2 of 3 demonstration services run");
  EXPECT_EQ(host.icons.back(), 1);

  // The left menu: service submenus named and marked by their service's state.
  TBcBarPopupMenu& left = form.LeftClickPopup();
  ASSERT_EQ(left.Items().Count(), 7);
  // Stands in for the user opening the menu. Captions and state pictures are brought up to date at
  // this point, so it must come before the items are read.
  form.LeftRightClickPopupPopup(left);
  EXPECT_EQ(left.Items().Items(1).Caption(), u"Vantorel demo Web");
  EXPECT_EQ(left.Items().Items(1).ImageIndex(), 3);
  // The script's own caption wins over the display name, which would have been "Vantorel demo
  // Mail". Picture 5 marks this stopped service, where the running web service has picture 3.
  EXPECT_EQ(left.Items().Items(3).Caption(), u"Mail (demo)");
  EXPECT_EQ(left.Items().Items(3).ImageIndex(), 5);
  EXPECT_EQ(left.Items().Items(3).Count(), 2);

  // The right menu ends with Exit, which stops the .ini file's services.
  TBcBarPopupMenu& right = form.RightClickPopup();
  ASSERT_EQ(right.Items().Count(), 9);
  host.tray.names = {"HarbexWeb", "HarbexDb", "HarbexMail"};
  right.Items().Items(8).Click();
  // Counts stop requests, not changes of state: the mail service is asked too, although it was
  // never started.
  EXPECT_EQ(host.tray.stopped.size(), 3u);
  EXPECT_EQ(host.tray.terminated, 1);
}

// Service submenus whose SubMenu section is empty (right menu) or missing (left menu):
// items without sub-items that still stand for their service. Opening the menus names
// and marks them; choosing one runs nothing.
TEST(SampleConfiguration, ServiceSubmenusWithoutItemsOpenAsServiceSubmenus) {
  Program p;
  p.scm.Services["Web"].DisplayName = "Web server";
  p.scm.Services["Web"].State = script::ssRunning;
  TMainForm& form = p.Start(
      "[Config]\r\nID=submenus\r\nTrayIconAllRunning=0\r\nTrayIconSomeRunning=0\r\nTrayIconNoneRunning=0\r\n[Services]\r\nName: Web\r\n"
      "[Menu.Right]\r\nType: servicesubmenu; Service: Web; SubMenu: Empty\r\n"
      "Type: item; Caption: Exit; Action: Exit\r\n"
      "[Empty]\r\n"
      "[Menu.Left]\r\nType: servicesubmenu; Caption: Web; Service: Web; SubMenu: Missing\r\n");
  ASSERT_TRUE(p.host.boxes.empty()) << Utf16ToUtf8(p.FirstBox());
  // Taken after loading, so that an equal count at the end shows that neither opening the menus
  // nor clicking the items opened a service again.
  const int opens = p.scm.OpenCalls;
  for (TBcBarPopupMenu* menu : {&form.RightClickPopup(), &form.LeftClickPopup()}) {
    form.LeftRightClickPopupPopup(*menu);
    TMenuItem& service = menu->Items().Items(0);
    EXPECT_EQ(service.Count(), 0);
    EXPECT_EQ(service.ImageIndex(), form.Look().ServiceGlyphRunning);
    EXPECT_TRUE(service.Enabled());
    service.Click();
  }
  // The right menu's entry has no Caption and takes the service's display name; the left one gives
  // Caption: Web and keeps it.
  EXPECT_EQ(form.RightClickPopup().Items().Items(0).Caption(), u"Web server");
  EXPECT_EQ(form.LeftClickPopup().Items().Items(0).Caption(), u"Web");
  EXPECT_TRUE(p.host.boxes.empty()) << Utf16ToUtf8(p.FirstBox());
  EXPECT_EQ(p.scm.OpenCalls, opens);
  // The right menu also holds an Exit item, so a zero here shows that clicking the service entry
  // did not set off that action.
  EXPECT_EQ(p.host.tray.terminated, 0);
}

namespace {
// Cancels the first prompt, as the user would, and asks for the reload the way the
// program's dialog does; confirms every later one with "8080".
struct CancelOncePrompt : script::IPromptDialog {
  // Must be set before Program::Start, since the first prompt already comes while the form is
  // being created.
  Program* program = nullptr;
  int asked = 0, reloads = 0;
  bool askedDuringReload = false;
  bool ShowPromptDialog(const std::u16string&, const std::u16string&, const std::u16string&,
                        std::u16string& value) override {
    ++asked;
    if (asked > 1) {
      value = u"8080";
      return true;
    }
    // The reload is only handed to the runner here. Reading at once would start a second read
    // inside the one that is still waiting for this answer. When the runner calls it, the callback
    // reads the configuration and then runs the start-up actions, in that order, because the
    // actions come from the new read.
    program->runner.RequestReload([this] {
      ++reloads;
      program->form->ReadConfig();
      program->runner.Execute(program->form->StartupAction());
    });
    // False means Cancel; value is left as it came.
    return false;
  }
};
}  // namespace

// A prompt variable asked while the script is read: Cancel ends that read quietly and the
// configuration is read anew (and the start-up actions run) once it has returned, as a
// Cancel inside an action is handled; no syntax error, no termination.
TEST(SampleConfiguration, CancelOfAPromptAskedDuringTheReadReloadsAfterIt) {
  Program p;
  CancelOncePrompt prompt;
  prompt.program = &p;
  TMainForm& form = p.Start(
      "[Config]\r\nID=prompted\r\nTrayIconAllRunning=0\r\nTrayIconSomeRunning=0\r\nTrayIconNoneRunning=0\r\n"
      "[Variables]\r\nType: prompt; Name: Port; PromptCaption: Port; PromptText: Which port?\r\n"
      "Type: static; Name: Url; Value: http://localhost:%Port%/\r\n"
      "[Menu.Right]\r\nType: item; Caption: Exit; Action: Exit\r\n",
      &prompt);
  EXPECT_TRUE(p.host.boxes.empty()) << Utf16ToUtf8(p.FirstBox());
  EXPECT_EQ(p.host.exitedWith, -1);
  EXPECT_FALSE(form.TerminateRequested());
  EXPECT_EQ(prompt.reloads, 1);
  // One question for each read: the first is cancelled, the second answered with 8080. A third
  // would mean that a read asked twice or that another reload took place.
  EXPECT_EQ(prompt.asked, 2);
  // The second read completed: its variable has the confirmed port, its menu is there.
  bool found = false;
  for (const auto& v : form.Variables())
    if (v->Name == u"Url") {
      found = true;
      EXPECT_EQ(v->Value(), u"http://localhost:8080/");
    }
  EXPECT_TRUE(found);
  // One item, not two: the menus of the cancelled read and of the second read did not add up.
  EXPECT_EQ(form.RightClickPopup().Items().Count(), 1);
}
