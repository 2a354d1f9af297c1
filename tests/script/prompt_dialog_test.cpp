/*
 * Tests the prompt dialog's logic without showing a window: choosing a look from an .ini file,
 * preparing the text, computing the layout and finishing with OK or Cancel. For a look, the name
 * is set first and LoadPromptLook then searches the [PromptCustom] section and overwrites the size
 * and colours in the same object. Where there is nothing to load or a number is bad, the old
 * values stay, so some tests fill the look beforehand to see that. The other functions take plain
 * values, and the reload is a callback that counts.
 */
#include "script/prompt_dialog.hpp"

#include <gtest/gtest.h>

#include "platform/exceptions.hpp"

using namespace vr;
using namespace vr::script;

namespace {

MemIniFile Ini(const char* text) {
  MemIniFile ini;
  ini.LoadFromBytes(text);
  return ini;
}

// An entry holds the name, the font size and the colours of form, font, edit box and edit box
// font, in that order. PromptKey0 doubles as the general look for names that match nothing.
// Colours are given both as $ hexadecimal and as decimal numbers, so both forms get read.
const char* const kDefaults =
    "[PromptCustom]\r\n"
    "PromptKey0=Default,10,$00FCFDFE,$00000000,$00FCFDFE,$00000000\r\n"
    "PromptKey1=NC,10,$00F0F0F0,$00000000,$00FCFDFE,$00000000\r\n"
    "PromptKey2=Big,14,255,$00FF0000,65280,16711680\r\n";

}  // namespace

TEST(PromptLook, ChosenByExactName) {
  MemIniFile ini = Ini(kDefaults);
  struct Case {
    const char16_t* name;
    int32_t size, form, font, edit, editFont;
  } cases[] = {
      {u"Default", 10, 0x00FCFDFE, 0, 0x00FCFDFE, 0},
      {u"NC", 10, 0x00F0F0F0, 0, 0x00FCFDFE, 0},
      {u"nc", 10, 0x00FCFDFE, 0, 0x00FCFDFE, 0},  // other case: the general look
      {u"Big", 14, 255, 0x00FF0000, 65280, 16711680},
      {u"Port", 10, 0x00FCFDFE, 0, 0x00FCFDFE, 0},
  };
  for (const auto& c : cases) {
    // A fresh look for each row, so values left by the row before cannot make a failed load pass.
    TPromptLook look;
    look.PromptLookName = c.name;
    LoadPromptLook(ini, look);
    EXPECT_EQ(look.PromptFontSize, c.size);
    EXPECT_EQ(look.PromptFormColor, c.form);
    EXPECT_EQ(look.PromptFontColor, c.font);
    EXPECT_EQ(look.PromptEditColor, c.edit);
    EXPECT_EQ(look.PromptEditFontColor, c.editFont);
  }
}

// A section without entries is no error and no general look is asked for. This differs from a
// section that has entries but lacks PromptKey0, which is a conversion error.
TEST(PromptLook, EmptySectionKeepsThePreviousLook) {
  TPromptLook look;
  look.PromptLookName = u"NC";
  look.PromptFontSize = 12;
  look.PromptFormColor = 7;
  LoadPromptLook(Ini("[Other]\r\nx=1\r\n[PromptCustom]\r\n"), look);
  EXPECT_EQ(look.PromptFontSize, 12);
  EXPECT_EQ(look.PromptFormColor, 7);
}

TEST(PromptLook, QuotedFieldsAndBadEntries) {
  // A comma inside quotes belongs to the field, a doubled quote stands for one, and an empty field
  // is kept so that later fields hold their places: four fields come out.
  EXPECT_EQ(SplitPromptFields(u"\"a,b\",1,,\"x\"\"y\""),
            (std::vector<std::u16string>{u"a,b", u"1", u"", u"x\"y"}));
  {
    TPromptLook look;
    look.PromptLookName = u"a,b";
    LoadPromptLook(Ini("[PromptCustom]\r\nPromptKey0=\"a,b\",9,1,2,3,4\r\n"), look);
    EXPECT_EQ(look.PromptFontSize, 9);
    EXPECT_EQ(look.PromptEditFontColor, 4);
  }
  // Not an integer: the conversion error, and the look stays as it was.
  TPromptLook look;
  look.PromptLookName = u"X";
  look.PromptFontSize = 3;
  try {
    LoadPromptLook(Ini("[PromptCustom]\r\nPromptKey0=X,ten,1,2,3,4\r\n"), look);
    ADD_FAILURE() << "no conversion error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'ten' is not a valid integer value");
  }
  EXPECT_EQ(look.PromptFontSize, 3);
  // Too few fields, and a section whose general entry is missing.
  EXPECT_THROW(LoadPromptLook(Ini("[PromptCustom]\r\nPromptKey0=X,10,1\r\n"), look), EConvertError);
  // The wanted name is X and the entry is Y, so the general look is needed. The section is not
  // empty, but PromptKey0 is not in it.
  EXPECT_THROW(LoadPromptLook(Ini("[PromptCustom]\r\nPromptKey1=Y,10,1,2,3,4\r\nOther=1\r\n"), look), EConvertError);
  // A matching first entry needs no general look.
  look.PromptLookName = u"Y";
  // The search ends at the first match, so the malformed second entry is not converted.
  EXPECT_NO_THROW(LoadPromptLook(Ini("[PromptCustom]\r\nPromptKey0=Y,11,1,2,3,4\r\nPromptKey1=bad\r\n"), look));
  EXPECT_EQ(look.PromptFontSize, 11);
}

// "#13" becomes a carriage return and "&#44;" a comma. The semicolon is part of the code: the last
// "&#44" has none and stays as it is.
TEST(PromptText, LineBreaksAndCommas) {
  EXPECT_EQ(PreparePromptText(u"Port#13(1-65535)"), u"Port\r(1-65535)");
  EXPECT_EQ(PreparePromptText(u"a&#44; b"), u"a, b");
  EXPECT_EQ(PreparePromptText(u"#13#13&#44;&#44"), u"\r\r,&#44");
}

TEST(PromptLayout, DialogUnitsOfTheFirstFont) {
  // w 6, h 13: the values of an 8-point MS Sans Serif.
  TPromptLayout l = ComputePromptLayout(6, 13, 200, 26, 21);
  EXPECT_EQ(l.ClientWidth, 420);
  EXPECT_EQ(l.LabelMaxWidth, 405);
  EXPECT_EQ(l.Label.Left, 12);
  EXPECT_EQ(l.Label.Top, 9);  // 8*13/12 = 8.67
  EXPECT_EQ(l.Edit.Left, 12);
  // The parts are stacked downwards: the label at 9 is 26 high and 8 follow, so the edit box is at
  // 43. With its 21 and a gap of 15 the buttons are at 79, and 23 for them and 13 below give a
  // client height of 115.
  EXPECT_EQ(l.Edit.Top, 9 + 26 + 8);
  EXPECT_EQ(l.Edit.Width, 396);
  // The two buttons are centred: 132 + 75 + 6 = 213, and 213 + 75 leaves 132 to the right edge at
  // 420.
  EXPECT_EQ(l.OkButton.Left, 132);
  EXPECT_EQ(l.CancelButton.Left, 213);
  EXPECT_EQ(l.OkButton.Width, 75);
  EXPECT_EQ(l.OkButton.Height, 23);  // 14*13/8 = 22.75
  EXPECT_EQ(l.OkButton.Top, 43 + 21 + 15);
  EXPECT_EQ(l.ClientHeight, 79 + 23 + 13);
  // Halves are rounded away from zero on both sides, 2.5 to 3 and -2.5 to -3. A zero divisor gives
  // -1 and no division, as the Windows function MulDiv does.
  EXPECT_EQ(MulDivRound(5, 1, 2), 3);
  EXPECT_EQ(MulDivRound(-5, 1, 2), -3);
  EXPECT_EQ(MulDivRound(1, 1, 0), -1);
}

TEST(PromptFinish, OkTakesTheTextCancelReloadsOnce) {
  int reloads = 0;
  auto reload = [&] { ++reloads; };
  std::u16string value = u"start";
  // An empty text is a valid answer to OK: it replaces "start" and the result is still true.
  EXPECT_TRUE(FinishPrompt(true, u"", value, reload));
  EXPECT_EQ(value, u"");
  EXPECT_EQ(reloads, 0);
  value = u"start";
  // Cancel drops what was typed, and the false result goes with one call of the reload.
  EXPECT_FALSE(FinishPrompt(false, u"typed", value, reload));
  EXPECT_EQ(value, u"start");
  EXPECT_EQ(reloads, 1);
}

TEST(PromptLook, FromTheIniFileBesideTheProgram) {
  MemIniFile ini(AnsiToUtf16(std::string(VR_FIXTURES) + "/htmlwindow/prompt.ini"));
  TPromptLook look;
  look.PromptLookName = u"Port, web";  // a quoted name with a comma
  LoadPromptLook(ini, look);
  EXPECT_EQ(look.PromptFontSize, 12);
  EXPECT_EQ(look.PromptFontColor, 65535);
  EXPECT_EQ(look.PromptEditColor, -16777201);  // a system colour, resolved when drawn
  // The same object is loaded again, so the second look has to overwrite the first: the size goes
  // from 12 to 10.
  look.PromptLookName = u"Port";
  LoadPromptLook(ini, look);
  EXPECT_EQ(look.PromptFontSize, 10);
  EXPECT_EQ(look.PromptFormColor, 0x00FCFDFE);
}
