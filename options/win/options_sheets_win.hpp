// The sheets of the options window that other subsystems build: the Scheduler tab (the
// Task Scheduler of this computer) and the two certificate tabs. The program registers
// them once at start; every options window then creates them when it builds those tabs.
#pragma once

#include <memory>
#include <string>

#include "shell/ports.hpp"
#include "shell/settings_store.hpp"

namespace vr::options::win {

class OptionsSheets {
 public:
  // programFolder: the executable's folder, without a trailing backslash; registry and store:
  // the per-user settings, where the "Self Signed" sheet keeps its fields between windows.
  OptionsSheets(std::u16string programFolder, shell::IRegistry& registry, shell::SettingsStore& store);
  ~OptionsSheets();
  OptionsSheets(const OptionsSheets&) = delete;
  OptionsSheets& operator=(const OptionsSheets&) = delete;

  // Registers the three sheet factories with the options window.
  void Register();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vr::options::win
