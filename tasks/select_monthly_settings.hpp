// The monthly selection window's logic: months, days (with "Last"), weeks and
// weekdays of a monthly trigger as check lists over a bit mask.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vr::tasks {

enum MaskKind { mkMonths = 0, mkDays = 1, mkWeeks = 2, mkWeekDays = 3 };
inline constexpr uint32_t kLastDayBit = 0x80000000u;  // days mask: "Last"

// The items of a kind's list (item i stands for bit i).
const std::vector<std::u16string>& MaskItems(int kind);
// The captions of the items whose bits are set, in item order, joined with ", ".
std::u16string MaskToText(int kind, uint32_t mask);
std::vector<bool> ChecksFromMask(int kind, uint32_t mask);
uint32_t MaskFromChecks(const std::vector<bool>& checks);

class SelectMonthlySettingsPresenter {
 public:
  SelectMonthlySettingsPresenter(int kind, uint32_t mask);
  int kind;
  std::vector<bool> checks;
  bool selectAll = false;
  void ItemChecked(size_t index, bool checked);  // "Select all" follows the list
  void SelectAllClicked(bool checked);           // every item follows the box
  uint32_t Mask() const { return MaskFromChecks(checks); }
};

}  // namespace vr::tasks
