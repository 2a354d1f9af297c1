/*
 * Defines the look variables from the shared table; numbers start at 0 and flags at false,
 * whatever the table's defaults.
 */
#include "shell/look_settings.hpp"

namespace vr::shell {

#define VR_DEFINE_Text(n) std::u16string Custom##n;
#define VR_DEFINE_Integer(n) int32_t Custom##n = 0;
#define VR_DEFINE_Boolean(n) bool Custom##n = false;
#define VR_DEFINE_LOOK(n, kind, t, i, load, c, b) VR_DEFINE_##kind(n)
VR_CUSTOM_VALUES(VR_DEFINE_LOOK)

}  // namespace vr::shell
