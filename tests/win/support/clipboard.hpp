// The display's clipboard in the Wine tests: read it, fill it, and hold it open from
// another thread as a program that is using it does. Tests that use it are interactive
// (every program on the display shares the clipboard).
#pragma once

#include <windows.h>

#include <string>
#include <thread>

namespace vr::testsupport {

// The clipboard's Unicode text, read with the clipboard opened by this thread (a bounded
// wait while another program has it open); "(clipboard not opened)" when it stays busy.
std::wstring ClipboardText();

// Puts Unicode text on the clipboard the plain way (no code of the program); false when
// the clipboard stays busy.
bool SetClipboardTo(const std::wstring& text);

// A window of a thread of its own that opens the clipboard and keeps it open until it is
// let go or destroyed.
class ClipboardHolder {
 public:
  ClipboardHolder();
  ~ClipboardHolder();
  ClipboardHolder(const ClipboardHolder&) = delete;
  ClipboardHolder& operator=(const ClipboardHolder&) = delete;
  // Whether the clipboard is held (false when it could not be opened).
  bool Held() const { return held_; }
  // Closes the clipboard and ends the thread.
  void Release();

 private:
  HANDLE ready_ = nullptr, letGo_ = nullptr;
  bool held_ = false;
  std::thread thread_;
};

}  // namespace vr::testsupport
