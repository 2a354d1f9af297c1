// The options window's three text pages (text_pages.rc).
#pragma once

#include "options/win/options_page_win.hpp"

namespace vr::options::win {

// What's New: the change log of the program's folder (created when missing).
class WhatsNewPage : public TextPage {
 public:
  WhatsNewPage(OptionsContext& context, std::optional<uint32_t> colour);

 protected:
  bool OnInit() override;

 private:
  OptionsContext& context_;
};

// License: the licence and acknowledgements text.
class LicencePage : public TextPage {
 public:
  explicit LicencePage(std::optional<uint32_t> colour);

 protected:
  bool OnInit() override;
};

// Apps: the names of the .ini file's AboutText section, one a line.
class AppsPage : public TextPage {
 public:
  AppsPage(OptionsContext& context, std::optional<uint32_t> colour);
  // SwitchAboutBox: fills the page from the .ini file; with custom set, or without the
  // section, the placeholder key is written first.
  void SwitchAboutBox(bool custom);

 protected:
  int BodyTop() const override { return 6; }

 private:
  OptionsContext& context_;
};

}  // namespace vr::options::win
