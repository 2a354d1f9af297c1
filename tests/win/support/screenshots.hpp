// Screenshots of the Wine tests, one way for all: the screen's pixels through GDI into
// a 24-bit .bmp file, in the folder named by VR_SHOT_DIR (a Windows path or a Unix one
// under Wine's Z: drive). Screen pixels are read here too.
#pragma once

#include <windows.h>

#include <string>

namespace vr::testsupport {

// VR_SHOT_DIR\name, or name in the current folder when VR_SHOT_DIR is not set.
std::string ShotPath(const std::string& name);

// Saves the screen rectangle r as a .bmp file; false on failure.
bool SaveScreen(const RECT& r, const std::string& path);

// The whole screen as VR_SHOT_DIR\name.bmp, to be looked at; nothing when
// VR_SHOT_DIR is not set.
void Screenshot(const std::string& name);

// A window as VR_SHOT_DIR\name-DPI.bmp (name-96.bmp, name-144.bmp) once its pending
// painting is done (bounded); nothing when VR_SHOT_DIR is not set.
void ShotWindow(HWND hwnd, const char* name);

COLORREF ScreenPixel(int x, int y);

// Whether two colours are within tol in every channel.
bool Near(COLORREF a, COLORREF b, int tol);

}  // namespace vr::testsupport
