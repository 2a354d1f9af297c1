// The PDF window TFormPdf. This build has no PDF engine: the window keeps the viewer's
// frame (page buttons, display mode, header) and shows the file's name with a button
// that opens the file in the system's own viewer.
#pragma once

#include <string>

#include "platform/win/ui/controls.hpp"
#include "platform/win/ui/window.hpp"

namespace vr::shell::win {

class TFormPdf : public ui::Window {
 public:
  TFormPdf(HINSTANCE instance, const std::u16string& lastFileName);
  void Open(const std::u16string& header, const std::u16string& fileName);
  const std::u16string& FileName() const { return fileName_; }
  int DisplayMode() const { return displayMode_; }

 protected:
  void OnInit() override;
  void OnSize(int width, int height) override;
  void OnPaint(HDC dc, const RECT& dirty) override;
  bool OnButtonClicked(int id) override;
  bool OnClose() override;

 private:
  std::u16string header_ = u"PDF Reader", fileName_;
  int displayMode_ = 2;
  ui::RadioGroup modes_;
};

}  // namespace vr::shell::win
