// The window's geometry, in window pixels (x right, y down from the upper-left corner), as
// the screens draw and hit-test it and as the authors' tools check tours against it.
#pragma once

#include <cstdint>

// The program's window; the web page scales it, the program always draws 1024 by 768.
inline constexpr int kWindowWidth = 1024;
inline constexpr int kWindowHeight = 768;

// The title screen's icons: a column of kMenuIconWidth by kMenuIconHeight (window-normalised)
// cells from the top; the room at index i is drawn in the i-th. Icons 0 to kMenuIcons - 1
// lie in the window.
inline constexpr float kMenuIconWidth = 0.2f;
inline constexpr float kMenuIconHeight = 0.1f;
inline constexpr double kMenuColumnRight = 204.8;  // window pixels; icons react at x <= this
inline constexpr double kMenuIconPitch = 76.8;     // window pixels from one icon to the next
inline constexpr int kMenuIconPixelsWide = 205;    // an icon's picture as it is shown
inline constexpr int kMenuIconPixelsHigh = 77;
inline constexpr int kMenuIcons = 10;

// The viewer's return button in the lower-right corner: kReturnSide pixels square, reacting
// to a press at x > kReturnLeft and y > kReturnTop.
inline constexpr int kReturnSide = 64;
inline constexpr std::int32_t kReturnLeft = kWindowWidth - kReturnSide;
inline constexpr std::int32_t kReturnTop = kWindowHeight - kReturnSide;

// The mini-map: its panel is drawn in a 292 by 219 viewport whose upper-left corner is at
// (16, 17) (GL's viewport (16, 532) from the bottom); points are hit-tested in the open box
// 16 < x < 16 + 1024/3.5, 16 < y < 16 + 768/3.5, with the plan scaled by kMiniMapPlanScale
// and centred on the current point.
inline constexpr int kMiniMapLeft = 16;
inline constexpr int kMiniMapBottom = 532;  // GL viewport origin, from the window's bottom
inline constexpr int kMiniMapWidth = 292;
inline constexpr int kMiniMapHeight = 219;
inline constexpr double kMiniMapHitLeft = 16, kMiniMapHitTop = 16;
inline constexpr double kMiniMapHitRight = kMiniMapHitLeft + kWindowWidth / 3.5;
inline constexpr double kMiniMapHitBottom = kMiniMapHitTop + kWindowHeight / 3.5;
// The hit box's centre and half-extents, where the current point lies and how far a plan
// unit reaches across it.
inline constexpr double kMiniMapHitCentreX = kMiniMapHitLeft + kWindowWidth / 7.0;
inline constexpr double kMiniMapHitCentreY = kMiniMapHitTop + kWindowHeight / 7.0;
inline constexpr double kMiniMapHitHalfWidth = kWindowWidth / 7.0;
inline constexpr double kMiniMapHitHalfHeight = kWindowHeight / 7.0;
// The plan's projection runs -4/3..4/3 across the panel, -1..1 down it.
inline constexpr double kMiniMapPlanHalfWidth = 1.3333333333333333;
inline constexpr double kMiniMapPlanScale = 0.2;  // map units per plan unit
inline constexpr float kMiniMapHitRadius = 9;     // window pixels around a point's centre

static_assert(kMiniMapHitRight == 308.57142857142856 && kMiniMapHitBottom == 235.42857142857142);
static_assert(kMiniMapHitCentreX == 162.28571428571428 && kMiniMapHitCentreY == 125.71428571428571);
static_assert(kMenuColumnRight == kWindowWidth * 0.2);
