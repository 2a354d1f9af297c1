// The configuration reader of the script engine behind the main form's reader port.
#pragma once

#include <memory>

#include "script/config_reader.hpp"
#include "shell/main_form.hpp"

namespace vr::shell {

// Owns the adapters and the menu store that its readers point to; destroy the readers first.
class TScriptConfigReaderFactory : public IConfigReaderFactory {
 public:
  // Pointers borrowed from the caller, not freed here. Host is dereferenced by the constructor and
  // by CreateReader, so its null default must be replaced.
  struct TPorts {
    IMainFormHost* Host = nullptr;
    script::IServiceManager* ServiceManager = nullptr;
    script::TActionEnvironment* Environment = nullptr;
    IImageLoader* ImageLoader = nullptr;
    script::IRegistryReader* Registry = nullptr;
    script::IPromptDialog* PromptDialog = nullptr;
  };
  explicit TScriptConfigReaderFactory(TPorts ports);
  ~TScriptConfigReaderFactory() override;

  std::unique_ptr<IConfigReader> CreateReader(const TConfigContainers& containers) override;
  // Empties the store for all readers of this factory at once, not just for the latest one.
  void FreeMenuActions() override { FMenuItems.Clear(); }
  int MenuActionCount() const { return FMenuItems.Count(); }

 private:
  class TTrayIconTarget;
  class TServiceTimer;
  TPorts FPorts;
  script::TMenuItemStore FMenuItems;
  std::unique_ptr<TTrayIconTarget> FTrayIcon;
  std::unique_ptr<TServiceTimer> FTimer;
};

}  // namespace vr::shell
