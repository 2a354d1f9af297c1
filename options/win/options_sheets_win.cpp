#include "options/win/options_sheets_win.hpp"

#include <windows.h>

#include "acme/openssl_loader.hpp"
#include "acme/win/window_dispatcher.hpp"
#include "platform/exceptions.hpp"
#include "certs/win/cert_windows.hpp"
#include "certs/win/pfx_import_win.hpp"
#include "options/options_form.hpp"
#include "options/self_cert_fields.hpp"
#include "options/win/general_options_page_ids.h"
#include "options/win/openssl_files_win.hpp"
#include "options/win/options_win.hpp"
#include "options/win/options_window_win.hpp"
#include "options/win/scheduler_tab_win.hpp"
#include "platform/win/ui/message_box.hpp"
#include "platform/win/ui/window_waits.hpp"
#include "tasks/task_scheduler.hpp"
#include "tasks/win/win_scheduler.hpp"

namespace vr::options::win {

// One options window at a time: each factory call replaces the sheet object of the window
// before, whose handle went with that window. The Task Scheduler connection, the
// certificate log and its window stay for the program's life.
struct OptionsSheets::State {
  State(shell::IRegistry& r, shell::SettingsStore& s) : registry(r), store(s) {}
  std::u16string programFolder;
  shell::IRegistry& registry;
  shell::SettingsStore& store;
  std::unique_ptr<tasks::TTaskScheduler> scheduler;
  std::shared_ptr<acme::win::TWindowDispatcher> dispatcher;
  certs::TCertLog certLog;
  std::unique_ptr<certs::win::CertLogWindow> certLogWindow;
  std::unique_ptr<certs::win::CertOrderSheet> orderSheet;
  // Sheets of closed windows that still wait ("Verify OpenSSL"): kept with their window.
  std::vector<std::unique_ptr<certs::win::CertOrderSheet>> retiredOrderSheets;
  std::unique_ptr<certs::win::SelfSignedSheet> selfSignedSheet;

  std::u16string WorkFolder() const { return programFolder + u"\\bin\\certificats"; }

  HWND Scheduler(HWND parent) {
    if (!scheduler) {
      scheduler = std::make_unique<tasks::TTaskScheduler>(tasks::win::MakeWin32SchedulerPorts());
      try {
        scheduler->Open();
      } catch (const vr::Exception&) {
        // The sheet's first fill reports it on its status line.
      }
    }
    // The trigger editor asks which scheduler the tab works with.
    TaskScheduler2InUse = scheduler->RunningVistaOrLater();
    return CreateSchedulerSheet(parent, *scheduler);
  }

  HWND LetsEncrypt(HWND parent) {
    std::erase_if(retiredOrderSheets, [](const auto& sheet) {
      return !sheet->Handle() || !IsWindow(sheet->Handle()) || ui::RunningWaits(sheet->Handle()) == 0;
    });
    if (orderSheet && orderSheet->Handle() && IsWindow(orderSheet->Handle()) &&
        ui::RunningWaits(orderSheet->Handle()) > 0)
      retiredOrderSheets.push_back(std::move(orderSheet));
    orderSheet.reset();
    if (!dispatcher) dispatcher = std::make_shared<acme::win::TWindowDispatcher>();
    certs::TCertOrderOptions options;
    options.openSSLFiles = std::make_shared<WinOpenSSLFiles>(store.DownloadHost(), store.DownloadPort());
    // The certificate text is written, saved, loaded and revoked through the memo of the
    // "Options" tab (the page with that tab's index as its id in the same window).
    HWND window = GetAncestor(parent, GA_ROOT);
    auto certificateMemo = [window] {
      return GetDlgItem(GetDlgItem(window, static_cast<int>(OptionsTabId::Options)), IDC_GEN_MEMO);
    };
    orderSheet = std::make_unique<certs::win::CertOrderSheet>(dispatcher, options, certificateMemo);
    return orderSheet->Create(parent) ? orderSheet->Handle() : nullptr;
  }

  HWND SelfSigned(HWND parent) {
    selfSignedSheet.reset();
    if (!certLogWindow) {
      certLogWindow = std::make_unique<certs::win::CertLogWindow>();
      certLogWindow->Create(nullptr);
    }
    selfSignedSheet =
        std::make_unique<certs::win::SelfSignedSheet>(certLog, WorkFolder(), programFolder, certLogWindow.get());
    if (!selfSignedSheet->Create(parent)) return nullptr;
    return selfSignedSheet->Handle();
  }

  // When the window is shown: the kept fields, the address list and the OpenSSL line. A
  // failure while listing the addresses is reported and ends the window's showing there.
  bool SelfSignedShowing() {
    if (!selfSignedSheet || !selfSignedSheet->Handle()) return true;
    certs::TSelfSignedForm form = selfSignedSheet->Read();
    LoadSelfCertFields(registry, store, form);
    selfSignedSheet->Write(form);
    try {
      WinNetworkConfiguration network;
      network.RefreshData();
      selfSignedSheet->SetWebIpAddresses(WebIpAddresses(network));
    } catch (const vr::Exception&) {
      ui::ShowMessage(GetAncestor(selfSignedSheet->Handle(), GA_ROOT), kInsertingIncorrectData, ui::MessageKind::Plain);
      return false;
    }
    // OpenSSL is loaded (with its providers) when the window is shown; what the certificate
    // tools run with goes to both logs and is the whole text of the log window.
    ossl::LoadOpenSSL();
    const std::u16string line = u"SSL/TLS DLL: " + ossl::OpenSSLStatusText();
    certLog.AddLog(line);
    certLogWindow->Memo().Clear();
    certLogWindow->Memo().AppendText(line);
    return true;
  }

  void SelfSignedClosing() {
    if (selfSignedSheet && selfSignedSheet->Handle()) StoreSelfCertFields(registry, store, selfSignedSheet->Read());
  }
};

OptionsSheets::OptionsSheets(std::u16string programFolder, shell::IRegistry& registry, shell::SettingsStore& store)
    : state_(std::make_unique<State>(registry, store)) {
  while (!programFolder.empty() && programFolder.back() == u'\\') programFolder.pop_back();
  state_->programFolder = std::move(programFolder);
}

OptionsSheets::~OptionsSheets() = default;

void OptionsSheets::Register() {
  State* s = state_.get();
  SetChildSheetFactory(OptionsTabId::Scheduler, [s](HWND parent) { return s->Scheduler(parent); });
  SetChildSheetFactory(
      OptionsTabId::LetsEncrypt, [s](HWND parent) { return s->LetsEncrypt(parent); },
      [s] {
        if (s->orderSheet) s->orderSheet->WindowClosing();
      });
  SetChildSheetFactory(
      OptionsTabId::SelfSigned, [s](HWND parent) { return s->SelfSigned(parent); }, [s] { s->SelfSignedClosing(); },
      [s] { return s->SelfSignedShowing(); });
}

}  // namespace vr::options::win
