// Reachability over the mini-map: a breadth-first walk from point 0, where each step is a
// press on a whole pixel of the hit region, decided by the viewer's selectMiniMapPoint.
#include "tourkit/checking/reachability.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <map>
#include <vector>

#include "tour/window_geometry.h"
#include "tourkit/checking/press_tree.h"
#include "viewer_decisions/minimap_geometry.h"

namespace tourkit {

namespace {

// Whole window pixels that the hit region holds (miniMapContains has the last word): those
// inside the open box kMiniMapHitLeft < x < kMiniMapHitRight, and so down.
constexpr int kRegionLeft = static_cast<int>(kMiniMapHitLeft) + 1;
constexpr int kRegionRight = static_cast<int>(kMiniMapHitRight);
constexpr int kRegionTop = static_cast<int>(kMiniMapHitTop) + 1;
constexpr int kRegionBottom = static_cast<int>(kMiniMapHitBottom);
static_assert(kRegionLeft == kMiniMapHitLeft + 1 && kRegionRight < kMiniMapHitRight &&
              kRegionTop == kMiniMapHitTop + 1 && kRegionBottom < kMiniMapHitBottom);
static_assert(kRegionLeft == 17 && kRegionRight == 308 && kRegionTop == 17 && kRegionBottom == 235);
constexpr int kRegionWidth = kRegionRight - kRegionLeft + 1;
constexpr int kRegionHeight = kRegionBottom - kRegionTop + 1;

// Only to choose which pixels to put to the viewer's hit test: roughly where the press for
// a point lies, in window pixels, on the map centred on c (the middle of the hit region,
// which is a 3.5th of the window), with 2 map units down its height. The verdict on every
// pixel is selectMiniMapPoint's; the margin makes up for this being approximate.
constexpr double kApproxCentreX = kMiniMapHitLeft + kWindowWidth / 7.0;
constexpr double kApproxCentreY = kMiniMapHitTop + kWindowHeight / 7.0;
constexpr double kApproxPixelsPerUnit = kWindowHeight / 35.0;
static_assert(kApproxCentreX == 16 + 1024 / 7.0 && kApproxCentreY == 16 + 768 / 7.0 &&
              kApproxPixelsPerUnit == 768 / 35.0);
// Pixels around that spot tried: one more than the hit radius.
constexpr int kSearchRadius = static_cast<int>(kMiniMapHitRadius) + 1;
static_assert(kSearchRadius == 10);
// Points further than this from c (plan units) can never be within reach of a press in the
// hit region: it reaches 146 + 9 pixels (7.1 units) across and 110 + 9 (5.4 units) down.
constexpr double kReachX = 8, kReachY = 6;
// Up to this many points near the one on show, a press is put to all of them at once: the
// press tree pays only where a crowd would make each question long.
constexpr std::size_t kFewNearby = 64;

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

// The breadth-first walk from point 0: each turn puts one reachable point c on show and
// presses the pixels around every point near it, as the viewer's hit test decides them.
class ReachWalk {
 public:
  ReachWalk(const std::vector<ViewPoint>& points, PressLookup lookup);
  Reachability run();

 private:
  // The pixels tried around a point's approximate spot on c's map, inside the hit region;
  // empty when none is.
  struct Box {
    int x0, x1, y0, y1;
    bool empty() const { return x0 > x1 || y0 > y1; }
  };
  // What a window of pixels holds: every point that wins a pixel in it (c where a press
  // changes nothing).
  struct Window {
    std::vector<int> winners;  // original indices, each once
    int lowest = std::numeric_limits<int>::max();
  };

  void show(int c);
  int verdictAt(int x, int y);
  int winnerAt(int x, int y);
  void reach(int i, int x, int y);
  Box boxAround(const ViewPoint& p) const;
  const Window& windowOf(const Box& box);
  void findHider(int j, const Box& box, const Window& window);
  void measureCircle(int j);
  void findNearestReachable();

  const std::vector<ViewPoint>& points_;
  const PressLookup lookup_;
  PressTree tree_;
  bool byTree_ = false;  // this turn asks the tree: many points are near c
  Reachability r_;
  std::vector<int> byX_;  // finite points by x, so those near c are found without a look at all
  std::deque<int> queue_{0};
  int c_ = 0;                    // the point on show
  Room nearby_;                  // the points a press can select while c is on show, in index order
  std::vector<int> original_;    // their indices in points
  std::vector<bool> near_;       // all false between turns; marks original_ while it is sorted
  int cAt_ = 0;                  // c's index in nearby_
  Room pair_;                    // one point and c, to ask whether a pixel lies on its circle
  std::vector<int> reachedNow_;  // the points this turn reached
  std::map<std::array<int, 4>, Window> windows_;  // this turn's, by their box
  // The viewer's verdict on each pixel of the hit region while c is on show, asked once per
  // pixel and c: many points in one spot share their pixels, and asking again for each of
  // them made the walk cubic. A pixel's verdict (the point it selects, or -1) is valid while
  // its stamp is c's turn.
  std::vector<int> verdict_;
  std::vector<std::size_t> verdictTurn_;
  std::size_t turn_ = 0;
};

ReachWalk::ReachWalk(const std::vector<ViewPoint>& points, PressLookup lookup)
    : points_(points),
      lookup_(lookup),
      verdict_(kRegionWidth * kRegionHeight, -1),
      verdictTurn_(kRegionWidth * kRegionHeight, 0) {
  const std::size_t n = points.size();
  r_.reachable.assign(n, false);
  near_.assign(n, false);
  r_.hiddenBy.assign(n, -1);
  r_.nearestReachable.assign(n, -1);
  r_.reachedFrom.assign(n, -1);
  r_.pressX.assign(n, 0);
  r_.pressY.assign(n, 0);
  r_.mostlyUnder.assign(n, -1);
  r_.circlePixels.assign(n, 0);
  r_.pressablePixels.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i)
    if (finite(points[i])) byX_.push_back(static_cast<int>(i));
  std::sort(byX_.begin(), byX_.end(), [&](int a, int b) { return points[a].x < points[b].x; });
  pair_.points.resize(2);
  if (lookup_ == PressLookup::Tree) tree_ = buildPressTree(points);
}

Reachability ReachWalk::run() {
  if (points_.empty()) return r_;
  r_.reachable[0] = true;
  while (!queue_.empty()) {
    const int c = queue_.front();
    queue_.pop_front();
    ++turn_;
    if (!finite(points_[c])) continue;
    show(c);
    for (std::size_t k = 0; k < original_.size(); ++k) {
      const int j = original_[k];
      if (r_.reachable[j]) continue;
      const Box box = boxAround(points_[j]);
      if (box.empty()) continue;
      const Window& window = windowOf(box);
      if (r_.reachable[j]) continue;  // one of the window's pixels selects it
      findHider(j, box, window);
    }
    for (const int j : reachedNow_) measureCircle(j);
  }
  findNearestReachable();
  return r_;
}

// Puts c on show: the points near enough to be pressed on its map.
void ReachWalk::show(int c) {
  c_ = c;
  const ViewPoint& cp = points_[c];
  auto lo = std::lower_bound(byX_.begin(), byX_.end(), cp.x - kReachX,
                             [&](int i, double v) { return points_[i].x < v; });
  original_.clear();
  for (auto it = lo; it != byX_.end() && points_[*it].x <= cp.x + kReachX; ++it)
    if (std::fabs(static_cast<double>(points_[*it].y) - cp.y) <= kReachY) original_.push_back(*it);
  // Into index order: where most of the room is near c, marking them and reading the marks
  // in order beats a sort that every turn would repeat over the same crowd.
  if (original_.size() * 16 < points_.size()) {
    std::sort(original_.begin(), original_.end());
  } else {
    for (int i : original_) near_[i] = true;
    original_.clear();
    for (std::size_t i = 0; i < near_.size(); ++i)
      if (near_[i]) {
        original_.push_back(static_cast<int>(i));
        near_[i] = false;
      }
  }
  nearby_.points.clear();
  byTree_ = lookup_ == PressLookup::Tree && original_.size() > kFewNearby;
  if (!byTree_)
    for (int i : original_) nearby_.points.push_back(points_[i]);
  cAt_ =
      static_cast<int>(std::lower_bound(original_.begin(), original_.end(), c) - original_.begin());
  reachedNow_.clear();
  windows_.clear();
}

// The viewer's verdict on a pixel while c is on show (the point it selects, or -1), asked
// once per pixel and turn: of the points near the pixel (the press tree), or of all those
// near c.
int ReachWalk::verdictAt(int x, int y) {
  const std::size_t at =
      static_cast<std::size_t>((y - kRegionTop) * kRegionWidth + (x - kRegionLeft));
  if (verdictTurn_[at] != turn_) {
    if (byTree_) {
      verdict_[at] = pressSelects(tree_, points_, c_, x, y);
    } else {
      const int got = pressResult(nearby_, cAt_, x, y);
      verdict_[at] = got < 0 ? -1 : original_[got];
    }
    verdictTurn_[at] = turn_;
  }
  return verdict_[at];
}

// The point a press on the pixel leaves on show: the one it selects, else c.
int ReachWalk::winnerAt(int x, int y) {
  const int got = verdictAt(x, y);
  return got < 0 ? c_ : got;
}

void ReachWalk::reach(int i, int x, int y) {
  if (r_.reachable[i]) return;
  r_.reachable[i] = true;
  r_.reachedFrom[i] = c_;
  r_.pressX[i] = x;
  r_.pressY[i] = y;
  queue_.push_back(i);
  reachedNow_.push_back(i);
}

ReachWalk::Box ReachWalk::boxAround(const ViewPoint& p) const {
  const ViewPoint& cp = points_[c_];
  const double hx = kApproxCentreX + (static_cast<double>(p.x) - cp.x) * kApproxPixelsPerUnit;
  const double hy = kApproxCentreY + (static_cast<double>(p.y) - cp.y) * kApproxPixelsPerUnit;
  return {std::max(kRegionLeft, static_cast<int>(std::floor(hx)) - kSearchRadius),
          std::min(kRegionRight, static_cast<int>(std::ceil(hx)) + kSearchRadius),
          std::max(kRegionTop, static_cast<int>(std::floor(hy)) - kSearchRadius),
          std::min(kRegionBottom, static_cast<int>(std::ceil(hy)) + kSearchRadius)};
}

// A window's winners, worked out once per window and turn, each reached from here. Points
// in one spot share their windows, so a point that wins no pixel of its window is passed
// over without a pixel-by-pixel look.
const ReachWalk::Window& ReachWalk::windowOf(const Box& box) {
  const auto [it, fresh] = windows_.try_emplace({box.x0, box.x1, box.y0, box.y1});
  if (!fresh) return it->second;
  Window& w = it->second;
  for (int y = box.y0; y <= box.y1; ++y)
    for (int x = box.x0; x <= box.x1; ++x) {
      if (!miniMapContains(x, y)) continue;
      const int got = verdictAt(x, y);
      const int winner = got < 0 ? c_ : got;
      if (std::find(w.winners.begin(), w.winners.end(), winner) == w.winners.end())
        w.winners.push_back(winner);
      w.lowest = std::min(w.lowest, winner);
      if (got >= 0) reach(got, x, y);
    }
  return w;
}

// No pixel of j's window selects j. Only the pixels on its circle say which point hides it,
// and only a lower point than the one known so far says more.
void ReachWalk::findHider(int j, const Box& box, const Window& window) {
  if (r_.hiddenBy[j] >= 0 && r_.hiddenBy[j] <= window.lowest) return;
  pair_.points[0] = points_[j];
  pair_.points[1] = points_[c_];
  for (int y = box.y0; y <= box.y1; ++y)
    for (int x = box.x0; x <= box.x1; ++x) {
      if (!miniMapContains(x, y)) continue;
      const int winner = winnerAt(x, y);
      if ((r_.hiddenBy[j] < 0 || winner < r_.hiddenBy[j]) &&
          pressResult(pair_, 1, x, y) == 0)  // the pixel is on j's circle
        r_.hiddenBy[j] = winner;
    }
}

// How much of the circle of j, reached from c, can be pressed on c's map: the pixels on its
// circle, and those of them that select it rather than a lower point.
void ReachWalk::measureCircle(int j) {
  pair_.points[0] = points_[j];
  pair_.points[1] = points_[c_];
  const Box box = boxAround(points_[j]);
  std::map<int, int> takenBy;  // point: pixels of j's circle it takes
  int onCircle = 0, pressable = 0;
  for (int y = box.y0; y <= box.y1; ++y)
    for (int x = box.x0; x <= box.x1; ++x) {
      if (!miniMapContains(x, y) || pressResult(pair_, 1, x, y) != 0) continue;
      ++onCircle;
      const int winner = winnerAt(x, y);
      if (winner == j)
        ++pressable;
      else
        ++takenBy[winner];
    }
  r_.circlePixels[j] = onCircle;
  r_.pressablePixels[j] = pressable;
  if (onCircle > 0 && 2 * pressable < onCircle && !takenBy.empty())
    r_.mostlyUnder[j] = std::max_element(takenBy.begin(), takenBy.end(), [](auto& a, auto& b) {
                          return a.second < b.second;
                        })->first;
}

// Nearest reachable point of each point no press reaches, for the message; skipped for
// absurd rooms where it would take long.
void ReachWalk::findNearestReachable() {
  std::vector<int> reached, unreached;
  for (std::size_t i = 0; i < points_.size(); ++i) {
    (r_.reachable[i] ? reached : unreached).push_back(static_cast<int>(i));
    if (r_.reachable[i]) r_.hiddenBy[i] = -1;
  }
  if (static_cast<double>(reached.size()) * unreached.size() > 2e7) return;
  for (int u : unreached) {
    double best = std::numeric_limits<double>::infinity();
    for (int q : reached) {
      const double dx = static_cast<double>(points_[u].x) - points_[q].x;
      const double dy = static_cast<double>(points_[u].y) - points_[q].y;
      const double d = dx * dx + dy * dy;
      if (d < best) {
        best = d;
        r_.nearestReachable[u] = q;
      }
    }
  }
}

}  // namespace

std::string mostlyUnderWarning(const Reachability& reach, std::size_t j) {
  if (j >= reach.mostlyUnder.size() || reach.mostlyUnder[j] < 0) return "";
  return "point " + std::to_string(j) + " lies under point " +
         std::to_string(reach.mostlyUnder[j]) +
         "'s circle: " + std::to_string(reach.pressablePixels[j]) + " of its " +
         std::to_string(reach.circlePixels[j]) + " pixels can be pressed";
}

std::string tooFarReason(const std::vector<ViewPoint>& points, const Reachability& reach,
                         std::size_t j) {
  // The plan units between the map's centre and the far edges of the hit region's last
  // pixels, the farther side of each axis (the two differ by a fraction of a pixel).
  const double side = std::max(kRegionRight + 1 - kApproxCentreX, kApproxCentreX - kRegionLeft) /
                      kApproxPixelsPerUnit;
  const double upDown = std::max(kRegionBottom + 1 - kApproxCentreY, kApproxCentreY - kRegionTop) /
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

Reachability findReachable(const std::vector<ViewPoint>& points, PressLookup lookup) {
  return ReachWalk(points, lookup).run();
}

}  // namespace tourkit
