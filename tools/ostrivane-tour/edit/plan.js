// The plan of one room as an SVG in plan units (y down, as the mini-map has it): the points with
// their numbers and heading ticks, the links, the mini-map's window around the selected point,
// and the pointer and keyboard handling that turns drags, clicks and keys into the page's edits.
const kNs = "http://www.w3.org/2000/svg";
const kCircle = 0.4;  // plan units: the mini-map's 0.08 map units at 0.2 map units per unit
const kTick = 1.0;    // plan units from the centre that a heading's tick reaches
// The mini-map's window around the current point, plan units either side: 4/3 and 1 map
// units at 0.2 map units per plan unit.
const kWindowHalfWidth = 4 / 3 / 0.2;
const kWindowHalfHeight = 1 / 0.2;
const kMargin = 1.5;        // plan units around everything drawn
const kWordsRoom = 8;       // plan units right of the points for a red point's words
const kDragThreshold = 3;   // pixels a press must travel to be a drag, not a click
export const kKeyStep = 0.1;  // plan units an arrow key moves a point

// While a point is pressed the plan is not drawn again (an event from the server would take
// the pressed element away mid-drag); the last drawing asked for meanwhile is made at the end.
let pressed = false;
let pending = null;

function element(name, attributes = {}, parent = null) {
  const e = document.createElementNS(kNs, name);
  for (const [key, value] of Object.entries(attributes)) e.setAttribute(key, value);
  if (parent) parent.appendChild(e);
  return e;
}

// Plan units shown to an author: one decimal, as the arrow keys step.
export const planNumber = (v) => (Math.round(v * 100) / 100).toFixed(1);

// Where a pointer event lies on the plan, in plan units.
function planPoint(svg, event) {
  const p = svg.createSVGPoint();
  p.x = event.clientX;
  p.y = event.clientY;
  return p.matrixTransform(svg.getScreenCTM().inverse());
}

// The box, in plan units, that holds every point with the mini-map's window around it, the
// floor plan where there is one, and room for the words beside red points where there are
// any. It does not depend on which point is selected, so the plan stays still as points are
// chosen.
function planBox(points, words, floorPlan) {
  const xs = [], ys = [];
  if (floorPlan) {  // and the floor plan, its corners' handles within reach
    xs.push(floorPlan.at[0], floorPlan.at[0] + floorPlan.width);
    ys.push(floorPlan.at[1], floorPlan.at[1] + floorPlan.width * (floorPlan.aspect || 1));
  }
  for (const p of points) {
    xs.push(p.at[0] - kWindowHalfWidth / 2, p.at[0] + kWindowHalfWidth / 2);
    ys.push(p.at[1] - kWindowHalfHeight / 2, p.at[1] + kWindowHalfHeight / 2);
  }
  if (!xs.length) xs.push(-kWindowHalfWidth, kWindowHalfWidth), ys.push(-kWindowHalfHeight, kWindowHalfHeight);
  const left = Math.min(...xs) - kMargin, top = Math.min(...ys) - kMargin;
  const right = Math.max(...xs) + kMargin + (words ? kWordsRoom : 0);
  return [left, top, right - left, Math.max(...ys) + kMargin - top];
}

// A grid line every plan unit (every five where they would crowd), and a scale bar in the
// bottom left corner, both in plan units.
function drawGrid(svg, [left, top, width, height]) {
  const step = width > 60 ? 5 : 1;
  const grid = element("g", { class: "grid", "aria-hidden": "true" }, svg);
  for (let x = Math.ceil(left / step) * step; x <= left + width; x += step)
    element("line", { x1: x, y1: top, x2: x, y2: top + height, class: x % (5 * step) === 0 ? "major" : "" }, grid);
  for (let y = Math.ceil(top / step) * step; y <= top + height; y += step)
    element("line", { x1: left, y1: y, x2: left + width, y2: y, class: y % (5 * step) === 0 ? "major" : "" }, grid);
  const bar = step * 5 <= width / 3 ? step * 5 : step;
  const x0 = left + 0.6, y0 = top + height - 0.6;
  const scale = element("g", { class: "scale", "data-scale": bar }, svg);
  element("line", { x1: x0, y1: y0, x2: x0 + bar, y2: y0 }, scale);
  for (const x of [x0, x0 + bar]) element("line", { x1: x, y1: y0 - 0.2, x2: x, y2: y0 + 0.2 }, scale);
  element("text", { x: x0 + bar / 2, y: y0 - 0.35 }, scale).textContent =
    `${bar} plan unit${bar === 1 ? "" : "s"}`;
}

function drawPoint(svg, view, p, on) {
  const point = view.room.points[p];
  const [x, y] = point.at;
  const finding = view.unreachable.get(p);
  const g = element("g", {
    class: "point" + (p === view.selected ? " selected" : "") + (finding ? " unreachable" : "") +
      (p === view.linkFrom ? " link-from" : ""),
    transform: `translate(${x} ${y})`,
    tabindex: "0",
    role: "button",
    "data-room": view.r,
    "data-point": p,
    "aria-label": `Point ${p}, at ${planNumber(x)}, ${planNumber(y)}` +
      (finding ? `; ${finding}` : "") + (p === view.linkFrom ? "; chosen to link" : ""),
  }, svg);
  const turn = (point.heading * Math.PI) / 180;
  element("line", { class: "heading", x1: kCircle * Math.cos(turn), y1: -kCircle * Math.sin(turn),
                    x2: kTick * Math.cos(turn), y2: -kTick * Math.sin(turn) }, g);
  element("circle", { r: kCircle }, g);
  element("text", {}, g).textContent = String(p);
  if (finding) {
    element("title", {}, g).textContent = finding;
    element("text", { class: "finding", x: kCircle * 1.5, y: kCircle * 1.5 }, g).textContent = finding;
  }
  listenToPoint(svg, g, p, point, on);
}

// A press on a point: a drag moves it (one edit at the drop), a press without travel is a
// click (select, or link in link mode or with Shift).
function listenToPoint(svg, g, p, point, on) {
  g.addEventListener("pointerdown", (event) => {
    if (event.button !== 0) return;
    // No focus yet: selecting redraws the plan, which would take this element away mid-drag.
    event.preventDefault();
    g.setPointerCapture(event.pointerId);
    pressed = true;
    pending = null;
    const start = planPoint(svg, event);
    const [sx, sy] = [event.clientX, event.clientY];
    let dragging = false, at = point.at;
    const move = (e) => {
      if (!dragging && Math.hypot(e.clientX - sx, e.clientY - sy) < kDragThreshold) return;
      dragging = true;
      const now = planPoint(svg, e);
      at = [point.at[0] + now.x - start.x, point.at[1] + now.y - start.y].map((v) => Math.round(v * 100) / 100);
      g.setAttribute("transform", `translate(${at[0]} ${at[1]})`);
    };
    const up = (e) => {
      g.removeEventListener("pointermove", move);
      g.removeEventListener("pointerup", up);
      g.removeEventListener("pointercancel", up);
      pressed = false;
      const late = pending;
      pending = null;
      if (late) late();
      if (e.type === "pointercancel") return;
      if (dragging) on.move(p, at);
      else on.click(p, e.shiftKey);
    };
    g.addEventListener("pointermove", move);
    g.addEventListener("pointerup", up);
    g.addEventListener("pointercancel", up);
  });
  // Focus alone selects nothing, so that Tab passes points by; Enter or Space selects.
  g.addEventListener("keydown", (event) => {
    const steps = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    if (steps[event.key]) {
      const [dx, dy] = steps[event.key];
      on.nudge(p, dx * kKeyStep, dy * kKeyStep);
    } else if (event.key === "Tab" && !event.shiftKey) {
      if (!on.next(p)) return;
    } else if (event.key === "Delete" || event.key === "Backspace") {
      on.remove(p);
    } else if (event.key === "Enter" || event.key === " ") {
      on.click(p, event.shiftKey);
    } else {
      return;
    }
    event.preventDefault();
  });
}

// Draws view ({room, r, selected, unreachable: Map point -> words, linkFrom, linking}) into svg;
// on holds the handlers: click(p, shift), move(p, [x, y]), nudge(p, dx, dy), remove(p),
// next(p) (Tab from point p: true when it took the focus elsewhere), drop(photo, [x, y]).
export function drawPlan(svg, view, on) {
  if (pressed) {
    pending = () => drawPlan(svg, view, on);
    return;
  }
  svg.replaceChildren();
  svg.classList.toggle("linking", view.linking);
  if (!view.room) return;
  const points = view.room.points;
  const box = planBox(points, view.unreachable.size > 0, view.floorPlan);
  svg.setAttribute("viewBox", box.join(" "));
  const corners = view.floorPlan ? drawFloorPlan(svg, view.floorPlan, on) : null;
  drawGrid(svg, box);
  const s = points[view.selected];
  if (s) {
    const window = element("rect", { class: "window", x: s.at[0] - kWindowHalfWidth, y: s.at[1] - kWindowHalfHeight,
                                     width: 2 * kWindowHalfWidth, height: 2 * kWindowHalfHeight }, svg);
    element("title", {}, window).textContent = "What the mini-map shows around the selected point";
  }
  for (const [a, b] of view.room.links) {
    if (!points[a] || !points[b]) continue;
    element("line", { class: "link", "data-link": `${a}-${b}`, x1: points[a].at[0], y1: points[a].at[1],
                      x2: points[b].at[0], y2: points[b].at[1] }, svg);
  }
  for (let p = 0; p < points.length; ++p) drawPoint(svg, view, p, on);
  if (corners) svg.appendChild(corners);  // over the points, to be reached wherever they are
}

// The room's floor plan under everything ({src, at, width, aspect}: its height over its width,
// once its picture is known), with a handle at its top-left corner that moves it and one at
// its bottom-right corner that scales it about the other; on.placePlan(at, width) at a drop.
// Returns the handles, for the caller to put over everything else.
function drawFloorPlan(svg, plan, on) {
  const height = plan.width * (plan.aspect || 1);
  const g = element("g", { class: "floor-plan" }, svg);
  const image = element("image", { href: plan.src, x: plan.at[0], y: plan.at[1], width: plan.width,
                                   height, preserveAspectRatio: "none" }, g);
  element("title", {}, image).textContent = "The room's floor plan";
  let at = plan.at, width = plan.width;
  const place = () => {
    const h = width * (plan.aspect || 1);
    image.setAttribute("x", at[0]);
    image.setAttribute("y", at[1]);
    image.setAttribute("width", width);
    image.setAttribute("height", h);
    corners[0].setAttribute("transform", `translate(${at[0]} ${at[1]})`);
    corners[1].setAttribute("transform", `translate(${at[0] + width} ${at[1] + h})`);
  };
  const handles = element("g", { class: "floor-plan-corners" });
  const corners = ["top-left", "bottom-right"].map((which) => {
    const handle = element("g", { class: `corner ${which}`, tabindex: "0", role: "slider",
                                  "data-floor-plan-corner": which,
                                  "aria-label": which === "top-left"
                                    ? "The floor plan's top-left corner: drag, or the arrow keys, to move the plan"
                                    : "The floor plan's bottom-right corner: drag, or Left and Right, to scale the plan" }, handles);
    element("rect", { x: -0.3, y: -0.3, width: 0.6, height: 0.6 }, handle);
    const moved = (x, y) => {
      if (which === "top-left") at = [x, y].map((v) => Math.round(v * 100) / 100);
      else width = Math.max(0.5, Math.round((x - at[0]) * 100) / 100);
      place();
    };
    handle.addEventListener("pointerdown", (event) => {
      if (event.button !== 0) return;
      event.preventDefault();
      handle.setPointerCapture(event.pointerId);
      pressed = true;
      const move = (e) => { const p = planPoint(svg, e); moved(p.x, p.y); };
      const up = () => {
        handle.removeEventListener("pointermove", move);
        handle.removeEventListener("pointerup", up);
        pressed = false;
        pending = null;
        on.placePlan(at, width);
      };
      handle.addEventListener("pointermove", move);
      handle.addEventListener("pointerup", up);
    });
    handle.addEventListener("keydown", (event) => {
      const steps = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
      if (!steps[event.key]) return;
      event.preventDefault();
      const [dx, dy] = steps[event.key].map((v) => v * kKeyStep * 5);
      if (which === "top-left") moved(at[0] + dx, at[1] + dy);
      else moved(at[0] + width + dx, 0);
      on.placePlan(at, width);
    });
    return handle;
  });
  place();
  return handles;
}

// A photo dragged from the strip and dropped on the plan adds a point where it falls.
export function listenForDrops(svg, drop) {
  const kType = "application/x-ostrivane-photo";
  svg.addEventListener("dragover", (event) => {
    if (event.dataTransfer.types.includes(kType)) event.preventDefault();
  });
  svg.addEventListener("drop", (event) => {
    const photo = event.dataTransfer.getData(kType);
    if (!photo) return;
    event.preventDefault();
    const at = planPoint(svg, event);
    drop(photo, [Math.round(at.x * 10) / 10, Math.round(at.y * 10) / 10]);
  });
  return kType;
}
