/*
 * Converts between a bit mask and a list of checks, where a check's position is its bit number,
 * and keeps a "select all" flag in step with the checks. The presenter unpacks the mask once, on
 * construction, then works on the checks alone and packs them again when the mask is asked for.
 * The order of the item lists is therefore part of the mask format: moving an entry changes what a
 * mask means.
 */
#include "tasks/select_monthly_settings.hpp"

#include <algorithm>

#include "tasks/task_texts.hpp"

namespace vr::tasks {

const std::vector<std::u16string>& MaskItems(int kind) {
  static const std::vector<std::u16string> months = {u"January", u"February", u"March",     u"April",
                                                     u"May",     u"June",     u"July",      u"August",
                                                     u"September", u"October", u"November", u"December"};
  static const std::vector<std::u16string> days = [] {
    std::vector<std::u16string> d;
    // Days 1 to 31 take bits 0 to 30, which puts "Last" at index 31, the bit of kLastDayBit.
    for (int i = 1; i <= 31; ++i) d.push_back(IntToStr(i));
    d.push_back(u"Last");
    return d;
  }();
  static const std::vector<std::u16string> weeks = {u"First", u"Second", u"Third", u"Forth", u"Last"};
  static const std::vector<std::u16string> weekDays = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                                       u"Thursday", u"Friday", u"Saturday"};
  switch (kind) {
    case mkMonths: return months;
    case mkDays: return days;
    case mkWeeks: return weeks;
    default: return weekDays;
  }
}

std::vector<bool> ChecksFromMask(int kind, uint32_t mask) {
  const auto& items = MaskItems(kind);
  std::vector<bool> checks(items.size());
  // Bits past the end of the list are dropped: a weeks mask of 0x21 checks "First" only and packs
  // back as 0x01.
  for (size_t i = 0; i < items.size(); ++i) checks[i] = (mask >> i) & 1u;
  return checks;
}

uint32_t MaskFromChecks(const std::vector<bool>& checks) {
  uint32_t m = 0;
  // The bound of 32 keeps the shift below the width of uint32_t, beyond which it would be
  // undefined.
  for (size_t i = 0; i < checks.size() && i < 32; ++i)
    if (checks[i]) m |= 1u << i;
  return m;
}

std::u16string MaskToText(int kind, uint32_t mask) {
  const auto& items = MaskItems(kind);
  std::u16string r;
  for (size_t i = 0; i < items.size(); ++i)
    if ((mask >> i) & 1u) r += (r.empty() ? u"" : u", ") + items[i];
  return r;
}

SelectMonthlySettingsPresenter::SelectMonthlySettingsPresenter(int k, uint32_t mask)
    : kind(k), checks(ChecksFromMask(k, mask)) {
  selectAll = std::all_of(checks.begin(), checks.end(), [](bool b) { return b; });
}

void SelectMonthlySettingsPresenter::ItemChecked(size_t index, bool checked) {
  if (index < checks.size()) checks[index] = checked;
  selectAll = std::all_of(checks.begin(), checks.end(), [](bool b) { return b; });
}

void SelectMonthlySettingsPresenter::SelectAllClicked(bool checked) {
  selectAll = checked;
  std::fill(checks.begin(), checks.end(), checked);
}

}  // namespace vr::tasks
