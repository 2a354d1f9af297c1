// The geometry of the balloon hint window: a rectangle with a pointed tail on its top
// edge, a two-tone grey frame and centred, word-wrapped text.
#pragma once

#include "barmenu/graphics.hpp"

namespace vr::shell {

inline constexpr int kBalloonMaxTextWidth = 200;  // whatever width the caller asks for
inline constexpr int kBalloonTailHeight = 20;
inline constexpr TColor kBalloonOuterFrame = 0x606060;
inline constexpr TColor kBalloonInnerFrame = 0xA0A0A0;

// The hint rectangle for a text rectangle computed at kBalloonMaxTextWidth: 10 pixels wider
// and 30 higher (room for the tail and the margins).
TRect BalloonHintRect(const TRect& textRect);
// The body: the client rectangle from 20 pixels below its top.
TRect BalloonBody(const TRect& client);
// The tail triangle in window coordinates.
struct BalloonTail {
  TPoint P[3];
};
BalloonTail BalloonTailPoints();
// Where the text goes: the client inset by 5, its top a further 22 down.
TRect BalloonTextBox(const TRect& client);

}  // namespace vr::shell
