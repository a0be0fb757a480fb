// Which point a press on the mini-map selects, asked of the viewer's selectMiniMapPoint about
// only the points whose circles come near the pressed pixel: a tree over the plan whose
// nodes know their lowest index, so that thousands of points in one spot cost a few
// questions per pixel rather than one per point.
#pragma once

#include <vector>

#include "tour/tour.h"

namespace tourkit {

struct PressTree {
  // A box of the plan (plan units) holding points order[begin, end); a leaf has no
  // children (left < 0) and keeps its points in index order.
  struct Node {
    double x0, x1, y0, y1;
    int lowest;  // the lowest index in the box
    int left = -1, right = -1;
    int begin, end;
  };
  std::vector<int> order;   // the finite points' indices, grouped by leaf
  std::vector<Node> nodes;  // nodes[0] is the root, when there is one
};

// The tree over the points; points with a coordinate that is not finite are left out, as no
// press ever selects them.
PressTree buildPressTree(const std::vector<ViewPoint>& points);

// The point a press on window pixel (x, y) selects on the map centred on points[current]
// (finite): its index, or -1 when the press changes nothing (no circle holds the pixel, or
// the lowest-index circle that does is current's). The same answer as selectMiniMapPoint on
// the whole room, which decides for each point the tree cannot rule out.
int pressSelects(const PressTree& tree, const std::vector<ViewPoint>& points, int current, int x,
                 int y);

}  // namespace tourkit
