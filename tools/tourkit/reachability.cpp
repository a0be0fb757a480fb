// Reachability over the mini-map: a breadth-first walk from point 0, where each step is a
// press on a whole pixel of the hit region, decided by the viewer's selectMiniMapPoint.
#include "tourkit/reachability.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <deque>
#include <limits>
#include <vector>

#include "viewer/minimap.h"

namespace tourkit {

namespace {

// Whole window pixels that the hit region holds (miniMapContains has the last word).
constexpr int kRegionLeft = 17, kRegionRight = 308, kRegionTop = 17, kRegionBottom = 235;

// Only to choose which pixels to put to the viewer's hit test: roughly where the press for
// a point lies, in window pixels, on the map centred on c. The verdict on every pixel is
// selectMiniMapPoint's; the margin makes up for this being approximate.
constexpr double kApproxCentreX = 16 + 1024 / 7.0, kApproxCentreY = 16 + 768 / 7.0;
constexpr double kApproxPixelsPerUnit = 768 / 35.0;
constexpr int kSearchRadius = 10;  // pixels around that spot tried; the hit radius is 9
// Points further than this from c (plan units) can never be within reach of a press in the
// hit region: it reaches 146 + 9 pixels (7.1 units) across and 110 + 9 (5.4 units) down.
constexpr double kReachX = 8, kReachY = 6;

// Pressing (x, y) on the map centred on room.points[current]: the point it selects, or -1
// when the press changes nothing.
int pressResult(Room& room, int current, int x, int y) {
  room.currentPoint = current;
  selectMiniMapPoint(room, x, y);
  return room.currentPoint == current ? -1 : room.currentPoint;
}

bool finite(const ViewPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

std::string oneDecimal(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", v);
  return buffer;
}

}  // namespace

std::string mostlyUnderWarning(const Reachability& reach, std::size_t j) {
  if (j >= reach.mostlyUnder.size() || reach.mostlyUnder[j] < 0) return "";
  return "point " + std::to_string(j) + " lies under point " +
         std::to_string(reach.mostlyUnder[j]) + "'s circle: " +
         std::to_string(reach.pressablePixels[j]) + " of its " +
         std::to_string(reach.circlePixels[j]) + " pixels can be pressed";
}

std::string tooFarReason(const std::vector<ViewPoint>& points, const Reachability& reach,
                         std::size_t j) {
  // The plan units between the map's centre and the far edges of the hit region's last
  // pixels, the farther side of each axis (the two differ by a fraction of a pixel).
  const double side = std::max(kRegionRight + 1 - kApproxCentreX, kApproxCentreX - kRegionLeft) /
                      kApproxPixelsPerUnit;
  const double upDown =
      std::max(kRegionBottom + 1 - kApproxCentreY, kApproxCentreY - kRegionTop) /
      kApproxPixelsPerUnit;
  std::string why = "it is too far from every point that can be shown to appear on its mini-map";
  const int q = j < reach.nearestReachable.size() ? reach.nearestReachable[j] : -1;
  if (q >= 0) {
    const double dx = static_cast<double>(points[j].x) - points[q].x;
    const double dy = static_cast<double>(points[j].y) - points[q].y;
    why += ": " + oneDecimal(std::sqrt(dx * dx + dy * dy)) + " units from point " +
           std::to_string(q) + ";";
  } else {
    why += ";";
  }
  return why + " the mini-map shows " + oneDecimal(side) + " units to either side and " +
         oneDecimal(upDown) + " above and below the current point";
}

Reachability findReachable(const std::vector<ViewPoint>& points) {
  const std::size_t n = points.size();
  Reachability r;
  r.reachable.assign(n, false);
  r.hiddenBy.assign(n, -1);
  r.nearestReachable.assign(n, -1);
  r.reachedFrom.assign(n, -1);
  r.pressX.assign(n, 0);
  r.pressY.assign(n, 0);
  r.mostlyUnder.assign(n, -1);
  r.circlePixels.assign(n, 0);
  r.pressablePixels.assign(n, 0);
  if (n == 0) return r;

  // Points by x, so the points near c are found without a look at every point.
  std::vector<int> byX;
  for (std::size_t i = 0; i < n; ++i)
    if (finite(points[i])) byX.push_back(static_cast<int>(i));
  std::sort(byX.begin(), byX.end(), [&](int a, int b) { return points[a].x < points[b].x; });

  std::deque<int> queue{0};
  r.reachable[0] = true;
  Room nearby;  // the points that a press can select while c is on show, in index order
  std::vector<int> original;
  Room pair;  // one point and c, to ask whether a pixel lies on that point's circle
  pair.points.resize(2);
  // The viewer's verdict on each pixel of the hit region while c is on show, asked once per
  // pixel and c: many points in one spot share their pixels, and asking again for each of
  // them made the walk cubic. A pixel's verdict is valid while its stamp is c's turn.
  constexpr int kRegionWidth = kRegionRight - kRegionLeft + 1;
  constexpr int kRegionHeight = kRegionBottom - kRegionTop + 1;
  std::vector<int> verdict(kRegionWidth * kRegionHeight, -1);
  std::vector<std::size_t> verdictTurn(kRegionWidth * kRegionHeight, 0);
  std::size_t turn = 0;

  while (!queue.empty()) {
    const int c = queue.front();
    queue.pop_front();
    ++turn;
    const ViewPoint& cp = points[c];
    if (!finite(cp)) continue;
    auto lo = std::lower_bound(byX.begin(), byX.end(), cp.x - kReachX,
                               [&](int i, double v) { return points[i].x < v; });
    original.clear();
    for (auto it = lo; it != byX.end() && points[*it].x <= cp.x + kReachX; ++it)
      if (std::fabs(static_cast<double>(points[*it].y) - cp.y) <= kReachY) original.push_back(*it);
    std::sort(original.begin(), original.end());
    nearby.points.clear();
    for (int i : original) nearby.points.push_back(points[i]);
    const int cAt =
        static_cast<int>(std::lower_bound(original.begin(), original.end(), c) - original.begin());

    std::vector<int> reachedNow;  // indices into original of the points this turn reached
    auto reach = [&](int k, int x, int y) {
      const int i = original[k];
      if (r.reachable[i]) return;
      r.reachable[i] = true;
      r.reachedFrom[i] = c;
      r.pressX[i] = x;
      r.pressY[i] = y;
      queue.push_back(i);
      reachedNow.push_back(k);
    };

    // The viewer's verdict on a pixel while c is on show, asked once per pixel and turn.
    auto verdictAt = [&](int x, int y) {
      const std::size_t at =
          static_cast<std::size_t>((y - kRegionTop) * kRegionWidth + (x - kRegionLeft));
      if (verdictTurn[at] != turn) {
        verdict[at] = pressResult(nearby, cAt, x, y);
        verdictTurn[at] = turn;
      }
      return verdict[at];
    };
    // What a window of pixels holds, once per window and turn: every point that wins a pixel
    // in it (c where a press changes nothing), each reached from here. Points in one spot
    // share their windows, so a point that wins no pixel of its window is passed over
    // without a pixel-by-pixel look.
    struct Window {
      std::vector<int> winners;  // original indices, each once
      int lowest = std::numeric_limits<int>::max();
    };
    std::map<std::array<int, 4>, Window> windows;
    auto windowOf = [&](int x0, int x1, int y0, int y1) -> const Window& {
      const auto [it, fresh] = windows.try_emplace({x0, x1, y0, y1});
      if (!fresh) return it->second;
      Window& w = it->second;
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
          if (!miniMapContains(x, y)) continue;
          const int got = verdictAt(x, y);
          const int winner = original[got < 0 ? cAt : got];
          if (std::find(w.winners.begin(), w.winners.end(), winner) == w.winners.end())
            w.winners.push_back(winner);
          w.lowest = std::min(w.lowest, winner);
          if (got >= 0) reach(got, x, y);
        }
      return w;
    };

    for (std::size_t k = 0; k < original.size(); ++k) {
      const int j = original[k];
      if (r.reachable[j]) continue;
      const double hx =
          kApproxCentreX + (static_cast<double>(points[j].x) - cp.x) * kApproxPixelsPerUnit;
      const double hy =
          kApproxCentreY + (static_cast<double>(points[j].y) - cp.y) * kApproxPixelsPerUnit;
      const int x0 = std::max(kRegionLeft, static_cast<int>(std::floor(hx)) - kSearchRadius);
      const int x1 = std::min(kRegionRight, static_cast<int>(std::ceil(hx)) + kSearchRadius);
      const int y0 = std::max(kRegionTop, static_cast<int>(std::floor(hy)) - kSearchRadius);
      const int y1 = std::min(kRegionBottom, static_cast<int>(std::ceil(hy)) + kSearchRadius);
      if (x0 > x1 || y0 > y1) continue;
      const Window& window = windowOf(x0, x1, y0, y1);
      if (r.reachable[j]) continue;  // one of the window's pixels selects it
      // No pixel of its window selects j. Only the pixels on its circle say which point
      // hides it, and only a lower point than the one known so far says more.
      if (r.hiddenBy[j] >= 0 && r.hiddenBy[j] <= window.lowest) continue;
      pair.points[0] = points[j];
      pair.points[1] = cp;
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
          if (!miniMapContains(x, y)) continue;
          const int got = verdictAt(x, y);
          const int winner = original[got < 0 ? cAt : got];
          if ((r.hiddenBy[j] < 0 || winner < r.hiddenBy[j]) &&
              pressResult(pair, 1, x, y) == 0)  // the pixel is on j's circle
            r.hiddenBy[j] = winner;
        }
    }

    // How much of each circle reached from here can be pressed, on this map: the pixels on
    // its circle, and those of them that select it rather than a lower point.
    for (const int k : reachedNow) {
      const int j = original[k];
      pair.points[0] = points[j];
      pair.points[1] = cp;
      const double hx =
          kApproxCentreX + (static_cast<double>(points[j].x) - cp.x) * kApproxPixelsPerUnit;
      const double hy =
          kApproxCentreY + (static_cast<double>(points[j].y) - cp.y) * kApproxPixelsPerUnit;
      std::map<int, int> takenBy;  // point: pixels of j's circle it takes
      int onCircle = 0, pressable = 0;
      for (int y = std::max(kRegionTop, static_cast<int>(std::floor(hy)) - kSearchRadius);
           y <= std::min(kRegionBottom, static_cast<int>(std::ceil(hy)) + kSearchRadius); ++y)
        for (int x = std::max(kRegionLeft, static_cast<int>(std::floor(hx)) - kSearchRadius);
             x <= std::min(kRegionRight, static_cast<int>(std::ceil(hx)) + kSearchRadius); ++x) {
          if (!miniMapContains(x, y) || pressResult(pair, 1, x, y) != 0) continue;
          ++onCircle;
          const int got = verdictAt(x, y);
          const int winner = original[got < 0 ? cAt : got];
          if (winner == j)
            ++pressable;
          else
            ++takenBy[winner];
        }
      r.circlePixels[j] = onCircle;
      r.pressablePixels[j] = pressable;
      if (onCircle > 0 && 2 * pressable < onCircle && !takenBy.empty())
        r.mostlyUnder[j] = std::max_element(takenBy.begin(), takenBy.end(), [](auto& a, auto& b) {
                             return a.second < b.second;
                           })->first;
    }
  }

  // Nearest reachable point of each point no press reaches, for the message; skipped for
  // absurd rooms where it would take long.
  std::vector<int> reached, unreached;
  for (std::size_t i = 0; i < n; ++i) {
    (r.reachable[i] ? reached : unreached).push_back(static_cast<int>(i));
    if (r.reachable[i]) r.hiddenBy[i] = -1;
  }
  if (static_cast<double>(reached.size()) * unreached.size() <= 2e7) {
    for (int u : unreached) {
      double best = std::numeric_limits<double>::infinity();
      for (int q : reached) {
        const double dx = static_cast<double>(points[u].x) - points[q].x;
        const double dy = static_cast<double>(points[u].y) - points[q].y;
        const double d = dx * dx + dy * dy;
        if (d < best) {
          best = d;
          r.nearestReachable[u] = q;
        }
      }
    }
  }
  return r;
}

}  // namespace tourkit
