// The splash window: borderless, on top, centred; shown while the configuration loads
// in a normal start; its close handler checks the .ini file's services, shows their
// status row and the result line, and holds the GUI thread before the message loop.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "platform/win/ui/animation.hpp"
#include "platform/win/ui/window.hpp"
#include "shell/ports.hpp"
#include "shell/splash.hpp"

namespace vr::shell::win {

// Today as the platform's date (days since 30 December 1899, local time).
TDateTime NowAsDateTime();

class TSplashScreen : public ui::Window {
 public:
  // What the close handler takes from the program.
  struct CloseContext {
    std::u16string iniPath;
    int watchedCount = 0, watchedRunning = 0;  // the main form's last tick
    std::u16string currentHintText;
    int updateState = 0;
    std::u16string localVersionText, webVersionText;
    std::function<bool(const std::u16string& name)> isServiceRunning;
    std::function<void()> processMessages;
  };

  // FormCreate: ghosting off, update panel hidden, ReadSpinEditNbDays and UpdateLastCheck.
  // The waits of the close default to the program's (about eight seconds in all).
  TSplashScreen(HINSTANCE instance, IRegistry& registry, std::u16string_view customKey, int& updateDue,
                uint32_t firstWaitStepMs = kSplashFirstWaitStepMs, uint32_t lastWaitMs = kSplashLastWaitMs);
  ~TSplashScreen() override;  // FormDestroy

  // The start texts: TitleAppli, Label1, Label3; Label5 empty.
  void SetStartTexts(const std::u16string& title, const std::u16string& status1, const std::u16string& wait1);
  // A normal start: animation visible, the window shown and drawn at once.
  void Show();
  // FormClose. Runs in both start modes; the window may never have been shown.
  void Close(const CloseContext& ctx);

  const SplashCloseView& View() const { return view_; }
  // Client pixels: the status row's panel (434 design pixels wide, centred) and the row of
  // status labels as it is drawn in it (centred; wider than the panel, it is cut at both ends).
  RECT StatusPanel() const;
  RECT StatusRow() const;
  bool UpdatePanelVisible() const { return panel2_; }

 protected:
  void OnPaint(HDC dc, const RECT& dirty) override;
  bool OnClose() override;
  void OnDpiChanged(UINT dpi) override { Layout(); }

 private:
  void Repaint();
  void Layout();
  RECT RowFrom(HDC dc) const;
  RECT AnimationPlace() const;
  void StartAnimation();

  int& updateDue_;
  uint32_t firstWaitStepMs_, lastWaitMs_;
  std::u16string title_, label1_, label2_, label3_, label5_;
  SplashCloseView view_;
  bool animation_ = false;
  bool panel1_ = false;
  bool panel2_ = false;
  bool growForPanel_ = false;
  int clientWidth_ = 0;  // design pixels
  ui::AnimatedDots dots_;  // the animation, shown while the splash waits in a normal start
};

}  // namespace vr::shell::win
