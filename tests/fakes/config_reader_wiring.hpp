// One configuration reader wired as the main form wires it: the containers of a load lent
// to it, its ports set, and the three reads of a load. Shared by the reader's tests, its
// benchmark, its fuzz target and scriptcheck, so that they read scripts the same way.
#pragma once

#include "barmenu/bar_menus.hpp"
#include "script/config_reader.hpp"

namespace vr::fakes {

// A tray icon that keeps the last icon set.
class FakeTrayIcon : public vr::script::ITrayIconTarget {
 public:
  int Sets = 0;
  vr::TBitmap Icon;
  void SetIcon(const vr::TBitmap& icon) override {
    ++Sets;
    Icon = icon;
  }
};

// The service timer's interval as a plain value.
class FakeTimer : public vr::script::IServiceTimer {
 public:
  uint32_t Value = 0;
  uint32_t Interval() const override { return Value; }
  void SetInterval(uint32_t ms) override { Value = ms; }
};

// The ports a reader builds its objects with; the prompt dialog may be absent.
struct ConfigReaderPorts {
  vr::script::IServiceTimer& Timer;
  vr::script::ITrayIconTarget& Tray;
  vr::script::IServiceManager& Services;
  vr::script::TActionEnvironment& Environment;
  vr::IImageLoader& Pictures;
  vr::script::IRegistryReader& Registry;
  vr::script::ISystemInfo& System;
  vr::script::IPromptDialog* Prompt = nullptr;
};

// Lends the targets and sets the ports; built-in actions and menu clicks do nothing until a
// caller sets its own handlers.
inline void WireConfigReader(vr::script::TVRConfigReader& reader, vr::script::TConfigTargets& targets,
                             const ConfigReaderPorts& ports) {
  reader.CheckServicesTimer = &ports.Timer;
  targets.LendTo(reader);
  reader.OnBuiltInActionExecute = [](vr::script::TVRBuiltInAction&) {};
  reader.OnSelectMenuItem = [](vr::TMenuItem&) {};
  reader.TrayIcon = &ports.Tray;
  reader.ServiceManager = &ports.Services;
  reader.ActionEnvironment = &ports.Environment;
  reader.ImageLoader = &ports.Pictures;
  reader.Registry = &ports.Registry;
  reader.SystemInfo = &ports.System;
  reader.PromptDialog = ports.Prompt;
}

// The reads of one load, in the main form's order: the settings, the left menu, the right menu.
inline void ReadSettingsAndMenus(vr::script::TVRConfigReader& reader, vr::TBcBarPopupMenu& left,
                                 vr::TBcBarPopupMenu& right) {
  reader.ReadSettings();
  reader.ReadBcBarPopupMenu(left, "Menu.Left");
  reader.ReadBcBarPopupMenu(right, "Menu.Right");
}

}  // namespace vr::fakes
