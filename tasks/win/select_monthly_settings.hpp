// The selection window for the months, days, weeks and weekdays of a monthly trigger.
#pragma once

#include <cstdint>

namespace vr::tasks::win {

// kind: 0 months, 1 days (bit 31 "Last"), 2 weeks, 3 weekdays. True on OK, the mask then replaced.
bool SelectMask(int kind, uint32_t& mask);

}  // namespace vr::tasks::win
