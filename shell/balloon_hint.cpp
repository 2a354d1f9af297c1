/*
 * Derives the balloon's rectangles from the caller's by fixed pixel offsets.
 */
#include "shell/balloon_hint.hpp"

namespace vr::shell {

TRect BalloonHintRect(const TRect& t) { return TRect{t.Left, t.Top, t.Right + 10, t.Bottom + 30}; }

TRect BalloonBody(const TRect& c) { return TRect{c.Left, c.Top + kBalloonTailHeight, c.Right, c.Bottom}; }

// The tip is at y = 0 and the base at 20, where the body starts.
BalloonTail BalloonTailPoints() { return BalloonTail{{TPoint{18, 20}, TPoint{23, 0}, TPoint{33, 20}}}; }

TRect BalloonTextBox(const TRect& c) { return TRect{c.Left + 5, c.Top + 5 + 22, c.Right - 5, c.Bottom - 5}; }

}  // namespace vr::shell
