// Brings a stored window placement back onto the screen: a placement from another screen, or a
// garbage value that parsed into a huge or negative number, must not put the window where no one
// can reach it.
#pragma once

#include <QRect>

namespace qorda {

// The smallest window the placement keeps (pixels).
inline constexpr int kMinWindowWidth = 200;
inline constexpr int kMinWindowHeight = 150;

// wanted limited to the available area's size, then moved so that it lies wholly inside it.
QRect placeOnScreen(const QRect& wanted, const QRect& available);

}  // namespace qorda
