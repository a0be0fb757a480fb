// The press tree: a k-d tree over the plan, split at the median of its wider side, searched
// for the lowest index whose circle may hold a pixel; each such point is put to the viewer.
#include "tourkit/checking/press_tree.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tour/window_geometry.h"
#include "viewer_decisions/minimap_geometry.h"

namespace tourkit {

namespace {

constexpr int kLeafPoints = 8;
// Window pixels per plan unit on the mini-map, as selectMiniMapPoint places a point.
constexpr double kPixelsX = kMiniMapHitHalfWidth * kMiniMapPlanScale / kMiniMapPlanHalfWidth;
constexpr double kPixelsY = kMiniMapHitHalfHeight * kMiniMapPlanScale;
// The viewer rounds a point's place and its distance to float: a few hundred-thousandths of
// a pixel where a circle can reach the hit region. Anything farther than the radius and this
// margin is ruled out; anything nearer is put to the viewer.
constexpr double kMargin = 0.01;  // window pixels
constexpr double kReach = kMiniMapHitRadius + kMargin;

bool finite(const ViewPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

int build(PressTree& tree, const std::vector<ViewPoint>& points, int begin, int end) {
  PressTree::Node node{};
  node.begin = begin;
  node.end = end;
  node.x0 = node.y0 = std::numeric_limits<double>::infinity();
  node.x1 = node.y1 = -node.x0;
  node.lowest = std::numeric_limits<int>::max();
  for (int k = begin; k < end; ++k) {
    const ViewPoint& p = points[tree.order[k]];
    node.x0 = std::min(node.x0, static_cast<double>(p.x));
    node.x1 = std::max(node.x1, static_cast<double>(p.x));
    node.y0 = std::min(node.y0, static_cast<double>(p.y));
    node.y1 = std::max(node.y1, static_cast<double>(p.y));
    node.lowest = std::min(node.lowest, tree.order[k]);
  }
  const int at = static_cast<int>(tree.nodes.size());
  tree.nodes.push_back(node);
  auto first = tree.order.begin() + begin, last = tree.order.begin() + end;
  if (end - begin <= kLeafPoints) {
    std::sort(first, last);
    return at;
  }
  const bool alongX = node.x1 - node.x0 >= node.y1 - node.y0;
  const int middle = begin + (end - begin) / 2;
  std::nth_element(first, tree.order.begin() + middle, last, [&](int a, int b) {
    const float pa = alongX ? points[a].x : points[a].y, pb = alongX ? points[b].x : points[b].y;
    return pa < pb || (pa == pb && a < b);
  });
  const int left = build(tree, points, begin, middle);
  const int right = build(tree, points, middle, end);
  tree.nodes[at].left = left;
  tree.nodes[at].right = right;
  return at;
}

// A search for the lowest index whose circle holds the pixel, on the map centred on c.
struct Search {
  const PressTree& tree;
  const std::vector<ViewPoint>& points;
  int current, x, y;
  double cx, cy;  // the current point on the plan
  int best = std::numeric_limits<int>::max();
  Room pair;  // one candidate and the current point, for the viewer's verdict

  // Squared pixels from the pixel to the nearest place of a plan box, placed on the map as
  // selectMiniMapPoint places a point (before its rounding to float).
  double nearest(double x0, double x1, double y0, double y1) const {
    const double sx0 = (x0 - cx) * kPixelsX + kMiniMapHitCentreX;
    const double sx1 = (x1 - cx) * kPixelsX + kMiniMapHitCentreX;
    const double sy0 = (y0 - cy) * kPixelsY + kMiniMapHitCentreY;
    const double sy1 = (y1 - cy) * kPixelsY + kMiniMapHitCentreY;
    const double dx = std::max({sx0 - x, 0.0, x - sx1});
    const double dy = std::max({sy0 - y, 0.0, y - sy1});
    return dx * dx + dy * dy;
  }
  bool viewerSelects(int i) {
    pair.points[0] = points[i];
    pair.currentPoint = 1;
    selectMiniMapPoint(pair, x, y);
    return pair.currentPoint == 0;
  }
  void visit(int n) {
    const PressTree::Node& node = tree.nodes[n];
    if (node.lowest >= best || nearest(node.x0, node.x1, node.y0, node.y1) >= kReach * kReach)
      return;
    if (node.left < 0) {
      for (int k = node.begin; k < node.end && tree.order[k] < best; ++k) {
        const int i = tree.order[k];
        const double px = points[i].x, py = points[i].y;
        if (nearest(px, px, py, py) < kReach * kReach && viewerSelects(i)) best = i;
      }
      return;
    }
    const bool leftFirst = tree.nodes[node.left].lowest <= tree.nodes[node.right].lowest;
    visit(leftFirst ? node.left : node.right);
    visit(leftFirst ? node.right : node.left);
  }
};

}  // namespace

PressTree buildPressTree(const std::vector<ViewPoint>& points) {
  PressTree tree;
  for (std::size_t i = 0; i < points.size(); ++i)
    if (finite(points[i])) tree.order.push_back(static_cast<int>(i));
  if (!tree.order.empty()) build(tree, points, 0, static_cast<int>(tree.order.size()));
  return tree;
}

int pressSelects(const PressTree& tree, const std::vector<ViewPoint>& points, int current, int x,
                 int y) {
  if (tree.nodes.empty()) return -1;
  const ViewPoint& c = points[current];
  Search s{tree, points, current, x, y, c.x, c.y, std::numeric_limits<int>::max(), Room{}};
  s.pair.points = {points[current], points[current]};
  s.visit(0);
  return s.best == std::numeric_limits<int>::max() || s.best == current ? -1 : s.best;
}

}  // namespace tourkit
