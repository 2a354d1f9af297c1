// The tray menus' look as the program keeps it: one variable per value of the per-user
// subkey Custom, with its default and the resets that write it. The settings store reads
// and writes them (LoadCustomSettings, WriteDefaultCustomColors, WriteDefaultBarSettings).
#pragma once

#include <cstdint>
#include <string>

namespace vr::shell {

// The Custom values: X(name, kind, text default, number default, read by LoadCustomSettings,
// written by WriteDefaultCustomColors, written by WriteDefaultBarSettings).
#define VR_CUSTOM_VALUES(X) \
  X(HColorStart, Text, u"$00D7911C", 0, 1, 1, 0) \
  X(ReadColorStart, Integer, u"", 14127388, 0, 1, 0) \
  X(HColorEnd, Text, u"$00ECD0AE", 0, 1, 1, 0) \
  X(ReadColorEnd, Integer, u"", 14968347, 0, 1, 0) \
  X(ColorBckgStart, Text, u"$00EEEEEE", 0, 1, 1, 0) \
  X(ReadColorBckgStart, Integer, u"", 15658734, 1, 1, 0) \
  X(ColorBckgEnd, Text, u"$00EEEEEE", 0, 1, 1, 0) \
  X(ReadColorBckgEnd, Integer, u"", 15658734, 1, 1, 0) \
  X(GradientSeparatorStart, Text, u"$00F2A626", 0, 1, 1, 0) \
  X(ReadGradientSeparatorStart, Integer, u"", 15902246, 1, 1, 0) \
  X(GradientSeparatorEnd, Text, u"$00C57F0B", 0, 1, 1, 0) \
  X(ReadGradientSeparatorEnd, Integer, u"", 16711680, 1, 1, 0) \
  X(GradientLineSeparatorStart, Text, u"$00EEEEEE", 0, 1, 1, 0) \
  X(ReadGradientLineSeparatorStart, Integer, u"", 15658734, 1, 1, 0) \
  X(GradientLineSeparatorEnd, Text, u"$00EEEEEE", 0, 1, 1, 0) \
  X(ReadGradientLineSeparatorEnd, Integer, u"", 15658734, 1, 1, 0) \
  X(FontColorSeparator, Text, u"$00FFFFFF", 0, 1, 1, 0) \
  X(ReadFontColorSeparator, Integer, u"", 16777215, 1, 1, 0) \
  X(FontColorBckg, Text, u"$00000000", 0, 1, 1, 0) \
  X(ReadFontColorBckg, Integer, u"", 0, 1, 1, 0) \
  X(FontColorHighlight, Text, u"$00FFFFFF", 0, 1, 1, 0) \
  X(ReadFontColorHighlight, Integer, u"", 16777215, 1, 1, 0) \
  X(HColorStartLeft, Text, u"$00D7911C", 0, 1, 1, 0) \
  X(ReadColorStartLeft, Integer, u"", 14127388, 0, 1, 0) \
  X(HColorEndLeft, Text, u"$00ECD0AE", 0, 1, 1, 0) \
  X(ReadColorEndLeft, Integer, u"", 14968347, 0, 1, 0) \
  X(ColorBckgStartLeft, Text, u"$00EEEEEE", 0, 1, 1, 0) \
  X(ReadColorBckgStartLeft, Integer, u"", 15658734, 1, 1, 0) \
  X(ColorBckgEndLeft, Text, u"$00EEEEEE", 0, 1, 1, 0) \
  X(ReadColorBckgEndLeft, Integer, u"", 15658734, 1, 1, 0) \
  X(GradientSeparatorStartLeft, Text, u"$00F2A626", 0, 1, 1, 0) \
  X(ReadGradientSeparatorStartLeft, Integer, u"", 15902246, 1, 1, 0) \
  X(GradientSeparatorEndLeft, Text, u"$00C57F0B", 0, 1, 1, 0) \
  X(ReadGradientSeparatorEndLeft, Integer, u"", 16711680, 1, 1, 0) \
  X(GradientLineSeparatorStartLeft, Text, u"$00EEEEEE", 0, 1, 1, 0) \
  X(ReadGradientLineSeparatorStartLeft, Integer, u"", 15658734, 1, 1, 0) \
  X(GradientLineSeparatorEndLeft, Text, u"$00EEEEEE", 0, 1, 1, 0) \
  X(ReadGradientLineSeparatorEndLeft, Integer, u"", 15658734, 1, 1, 0) \
  X(FontColorSeparatorLeft, Text, u"$00FFFFFF", 0, 1, 1, 0) \
  X(ReadFontColorSeparatorLeft, Integer, u"", 16777215, 1, 1, 0) \
  X(FontColorBckgLeft, Text, u"$00000000", 0, 1, 1, 0) \
  X(ReadFontColorBckgLeft, Integer, u"", 0, 1, 1, 0) \
  X(FontColorHighlightLeft, Text, u"$00FFFFFF", 0, 1, 1, 0) \
  X(ReadFontColorHighlightLeft, Integer, u"", 16777215, 1, 1, 0) \
  X(ReadSpinEditSeparatorHeight, Integer, u"", 16, 0, 1, 0) \
  X(ReadSpinEditSeparatorHeightLeft, Integer, u"", 16, 0, 1, 0) \
  X(StyleHighLight, Integer, u"", 0, 1, 1, 0) \
  X(StyleHighLightLeft, Integer, u"", 0, 1, 1, 0) \
  X(StyleBckg, Integer, u"", 0, 1, 1, 0) \
  X(StyleBckgLeft, Integer, u"", 0, 1, 1, 0) \
  X(StyleTextSeparator, Integer, u"", 0, 1, 1, 0) \
  X(StyleTextSeparatorLeft, Integer, u"", 0, 1, 1, 0) \
  X(StyleLineSeparator, Integer, u"", 2, 1, 1, 0) \
  X(StyleLineSeparatorLeft, Integer, u"", 2, 1, 1, 0) \
  X(StyleLineRightColorSeparator, Integer, u"", 0, 1, 1, 0) \
  X(StyleLineLeftColorSeparator, Integer, u"", 0, 1, 1, 0) \
  X(StyleMenuItems, Integer, u"", 2, 1, 1, 0) \
  X(HotKeysLeft, Integer, u"", 0, 1, 1, 0) \
  X(HotKeysRight, Integer, u"", 0, 1, 1, 0) \
  X(LeftBarVisible, Boolean, u"", 0, 1, 0, 1) \
  X(LeftCaptionBarText, Text, u"Vantorel Left Bar", 0, 1, 0, 1) \
  X(SelectLeftPictureBarText, Text, u"", 0, 1, 0, 1) \
  X(LeftColorBarStart, Text, u"$00D7911C", 0, 1, 1, 1) \
  X(LeftColorBarEnd, Text, u"$00ECD0AE", 0, 1, 1, 1) \
  X(ReadLeftColorBarStart, Integer, u"", 14127388, 1, 1, 1) \
  X(ReadLeftColorBarEnd, Integer, u"", 15519918, 1, 1, 1) \
  X(LeftStyleBar, Integer, u"", 2, 1, 1, 1) \
  X(LeftBarAlignCaption, Integer, u"", 1, 1, 0, 1) \
  X(LeftBarDirection, Integer, u"", 0, 1, 0, 1) \
  X(LeftBarSide, Integer, u"", 0, 1, 0, 1) \
  X(ReadSpinEditLeftBarWidth, Integer, u"", 32, 1, 0, 1) \
  X(LeftBarPictureVisible, Boolean, u"", 1, 1, 0, 1) \
  X(LeftBarPictureTransparent, Boolean, u"", 1, 1, 0, 1) \
  X(ReadSpinEditLeftBarPictureOffsetX, Integer, u"", 0, 1, 0, 1) \
  X(ReadSpinEditLeftBarPictureOffsetY, Integer, u"", 0, 1, 0, 1) \
  X(LeftFontName, Text, u"Tahoma", 0, 1, 0, 1) \
  X(LeftFontColor, Integer, u"", 14127388, 1, 0, 1) \
  X(LeftFontStyle, Integer, u"", 0, 1, 0, 1) \
  X(LeftFontSize, Integer, u"", 20, 1, 0, 1) \
  X(LeftSeparatorFontName, Text, u"Tahoma", 0, 1, 0, 1) \
  X(LeftSeparatorFontColor, Integer, u"", 14127388, 1, 0, 1) \
  X(LeftSeparatorFontStyle, Integer, u"", 0, 1, 0, 1) \
  X(LeftSeparatorFontSize, Integer, u"", 8, 1, 0, 1) \
  X(RightBarVisible, Boolean, u"", 1, 1, 0, 1) \
  X(RightCaptionBarText, Text, u"Vantorel Right Bar", 0, 1, 0, 1) \
  X(SelectRightPictureBarText, Text, u"", 0, 1, 0, 1) \
  X(RightColorBarStart, Text, u"$00D7911C", 0, 1, 1, 1) \
  X(RightColorBarEnd, Text, u"$00ECD0AE", 0, 1, 1, 1) \
  X(ReadRightColorBarStart, Integer, u"", 14127388, 1, 1, 1) \
  X(ReadRightColorBarEnd, Integer, u"", 15519918, 1, 1, 1) \
  X(RightStyleBar, Integer, u"", 2, 1, 1, 1) \
  X(RightBarAlignCaption, Integer, u"", 1, 1, 0, 1) \
  X(RightBarDirection, Integer, u"", 0, 1, 0, 1) \
  X(RightBarSide, Integer, u"", 0, 1, 0, 1) \
  X(ReadSpinEditRightBarWidth, Integer, u"", 32, 1, 0, 1) \
  X(RightBarPictureVisible, Boolean, u"", 1, 1, 0, 1) \
  X(RightBarPictureTransparent, Boolean, u"", 1, 1, 0, 1) \
  X(ReadSpinEditRightBarPictureOffsetX, Integer, u"", 0, 1, 0, 1) \
  X(ReadSpinEditRightBarPictureOffsetY, Integer, u"", 0, 1, 0, 1) \
  X(RightFontName, Text, u"Tahoma", 0, 1, 0, 1) \
  X(RightFontColor, Integer, u"", 14127388, 1, 0, 1) \
  X(RightFontStyle, Integer, u"", 0, 1, 0, 1) \
  X(RightFontSize, Integer, u"", 20, 1, 0, 1) \
  X(RightSeparatorFontName, Text, u"Tahoma", 0, 1, 0, 1) \
  X(RightSeparatorFontColor, Integer, u"", 14127388, 1, 0, 1) \
  X(RightSeparatorFontStyle, Integer, u"", 0, 1, 0, 1) \
  X(RightSeparatorFontSize, Integer, u"", 8, 1, 0, 1) \
  X(StarOnOff, Text, u"", 0, 0, 0, 0) \
  X(SchedulerStartOnOff, Text, u"False", 0, 0, 0, 0) \
  X(ReadSpinEditNbDays, Integer, u"", 0, 0, 0, 0)

// The colours, each kept twice: its text value ("$00BBGGRR") and its integer twin.
#define VR_COLOUR_PAIRS(X) \
  X(HColorStart, ReadColorStart) \
  X(HColorEnd, ReadColorEnd) \
  X(ColorBckgStart, ReadColorBckgStart) \
  X(ColorBckgEnd, ReadColorBckgEnd) \
  X(GradientSeparatorStart, ReadGradientSeparatorStart) \
  X(GradientSeparatorEnd, ReadGradientSeparatorEnd) \
  X(GradientLineSeparatorStart, ReadGradientLineSeparatorStart) \
  X(GradientLineSeparatorEnd, ReadGradientLineSeparatorEnd) \
  X(FontColorSeparator, ReadFontColorSeparator) \
  X(FontColorBckg, ReadFontColorBckg) \
  X(FontColorHighlight, ReadFontColorHighlight) \
  X(HColorStartLeft, ReadColorStartLeft) \
  X(HColorEndLeft, ReadColorEndLeft) \
  X(ColorBckgStartLeft, ReadColorBckgStartLeft) \
  X(ColorBckgEndLeft, ReadColorBckgEndLeft) \
  X(GradientSeparatorStartLeft, ReadGradientSeparatorStartLeft) \
  X(GradientSeparatorEndLeft, ReadGradientSeparatorEndLeft) \
  X(GradientLineSeparatorStartLeft, ReadGradientLineSeparatorStartLeft) \
  X(GradientLineSeparatorEndLeft, ReadGradientLineSeparatorEndLeft) \
  X(FontColorSeparatorLeft, ReadFontColorSeparatorLeft) \
  X(FontColorBckgLeft, ReadFontColorBckgLeft) \
  X(FontColorHighlightLeft, ReadFontColorHighlightLeft) \
  X(LeftColorBarStart, ReadLeftColorBarStart) \
  X(LeftColorBarEnd, ReadLeftColorBarEnd) \
  X(RightColorBarStart, ReadRightColorBarStart) \
  X(RightColorBarEnd, ReadRightColorBarEnd)

// The program-wide look variables: Custom followed by the value name.
#define VR_DECLARE_Text(n) extern std::u16string Custom##n;
// Pastes the value name onto Custom, so the row ReadColorStart becomes "extern int32_t
// CustomReadColorStart;". A colour held this way has blue in the high byte of its three, then
// green, then red: 14127388 is hexadecimal D7911C, that is blue D7, green 91 and red 1C, the same
// colour as the text "$00D7911C". The text and the number are two separate variables and nothing
// here derives one from the other, so code that changes a colour has to write both if they are to
// agree.
#define VR_DECLARE_Integer(n) extern int32_t Custom##n;
// Boolean rows keep their default in the number column as 0 or 1, with the text column left empty:
// LeftBarVisible has 0 and RightBarVisible has 1. The declaration carries neither, and the
// definition starts the variable at false, so CustomRightBarVisible is false until some code
// stores the default or a saved value in it. All the Boolean rows are marked as loaded and as
// written by the bar reset, but not by the colour reset, so resetting the colours should leave the
// visibility and picture flags alone.
#define VR_DECLARE_Boolean(n) extern bool Custom##n;
// Takes the seven columns of a row but uses only name and kind. The kind is pasted into a macro
// name: LeftBarVisible with kind Boolean calls VR_DECLARE_Boolean and gives "extern bool
// CustomLeftBarVisible;". A kind must therefore be spelled exactly Text, Integer or Boolean, and a
// new kind needs both a VR_DECLARE_ and a VR_DEFINE_ macro. A new column has to be added to the
// rows, to this macro and to VR_DEFINE_LOOK together, or the argument counts no longer fit. The
// flags do not filter anything here: StarOnOff, with all three at 0, is declared too.
#define VR_DECLARE_LOOK(n, kind, t, i, load, c, b) VR_DECLARE_##kind(n)
VR_CUSTOM_VALUES(VR_DECLARE_LOOK)

}  // namespace vr::shell
