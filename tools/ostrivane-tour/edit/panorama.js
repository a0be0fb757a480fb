// The selected point's panorama as build cuts it (the band around the horizon, 40:3, its centre
// column along +x of the plan), turned by dragging to set the point's heading; and its photo
// with the horizon line, dragged to set the horizon.
const kTurnStep = 1;  // degrees a Left or Right key turns; ten with Shift

// Degrees into [0, 360), whole.
export const wholeDegrees = (d) => ((Math.round(d) % 360) + 360) % 360;

// A point's heading (degrees counterclockwise from the plan's +x, as the plan's tick draws
// it) as the web edition's address gives it (degrees from the panorama's column 0, growing to
// the right, the centre column facing +x), and back: the one turn is its own inverse.
export const addressHeading = (heading) => wholeDegrees(180 - heading);
export const planHeading = (address) => wholeDegrees(180 - address);

// Draws picture on canvas turned by shift pixels: a built panorama (kind "built") fills the
// band; a photo is laid as build lays it, turn degrees wide and centred on its heading, its
// horizon on the band's middle row.
function drawBand(canvas, shown, shift) {
  const c = canvas.getContext("2d");
  const W = canvas.width, H = canvas.height;
  c.fillStyle = "#000";
  c.fillRect(0, 0, W, H);
  const { image, kind, heading, turn, horizon } = shown;
  if (image && image.naturalWidth) {
    let width = W, height = H, left = shift, top = 0;
    if (kind === "photo") {
      width = (W * turn) / 360;
      height = (image.naturalHeight * width) / image.naturalWidth;
      const centre = (0.5 - heading / 360) * W + shift;
      left = centre - width / 2;
      top = H / 2 - horizon * height;
    }
    for (const k of [-1, 0, 1]) c.drawImage(image, left + k * W, top, width, height);
  }
  // Each label on a row of its own, so that two lines close together never print over
  // each other.
  marker(c, W * 0.25, "#0ff", "plan's up", 0);
  marker(c, W * 0.5, "#fff", "plan's +x", 1);
  const photoCentre = ((((0.5 - heading / 360) * W + shift) % W) + W) % W;
  marker(c, photoCentre, "#ff0", "photo's centre", 2);
}

function marker(c, x, colour, words, row) {
  c.strokeStyle = colour;
  c.fillStyle = colour;
  c.lineWidth = 3;
  c.beginPath();
  c.moveTo(x, 0);
  c.lineTo(x, c.canvas.height);
  c.stroke();
  c.font = "bold 26px sans-serif";
  const width = c.measureText(words).width;
  // Left of the line where the words would run off the band's right end.
  const left = x + 6 + width > c.canvas.width ? x - 6 - width : x + 6;
  const top = 28 + row * 34;
  c.fillStyle = "rgba(0, 0, 0, 0.6)";
  c.fillRect(left - 3, top - 24, width + 6, 30);
  c.fillStyle = colour;
  c.fillText(words, left, top);
}

// The band on canvas; show({src, kind, heading, turn, horizon}) changes what it shows, and a
// drag calls turned(newHeading) once, at its end; a key, turned(newHeading, true) at once.
export function panoramaView(canvas, turned) {
  let shown = { image: null, kind: "photo", heading: 0, turn: 360, horizon: 0.5 };
  let shift = 0;
  const redraw = () => drawBand(canvas, shown, shift);
  const pixels = (clientDx) => (clientDx * canvas.width) / canvas.getBoundingClientRect().width;
  canvas.addEventListener("pointerdown", (event) => {
    if (event.button !== 0) return;
    canvas.setPointerCapture(event.pointerId);
    const start = event.clientX;
    const move = (e) => {
      shift = pixels(e.clientX - start);
      redraw();
    };
    const up = () => {
      canvas.removeEventListener("pointermove", move);
      canvas.removeEventListener("pointerup", up);
      const heading = wholeDegrees(shown.heading - (360 * shift) / canvas.width);
      shift = 0;
      if (heading !== wholeDegrees(shown.heading)) turned(heading);
      else redraw();
    };
    canvas.addEventListener("pointermove", move);
    canvas.addEventListener("pointerup", up);
  });
  canvas.addEventListener("keydown", (event) => {
    const step = event.shiftKey ? 10 * kTurnStep : kTurnStep;
    // Left turns the picture left, as a drag to the left does.
    if (event.key === "ArrowLeft") turned(wholeDegrees(shown.heading + step), true);
    else if (event.key === "ArrowRight") turned(wholeDegrees(shown.heading - step), true);
    else return;
    event.preventDefault();
  });
  return {
    show(next) {
      const same = shown.image && shown.image.dataset.src === next.src;
      const image = same ? shown.image : new Image();
      if (!same && next.src) {
        image.dataset.src = next.src;
        image.onload = redraw;
        image.onerror = redraw;
        image.src = next.src;
      }
      shown = { ...next, image: next.src ? image : null };
      canvas.setAttribute("aria-valuenow", String(wholeDegrees(next.heading)));
      canvas.setAttribute("aria-valuetext", `heading ${wholeDegrees(next.heading)} degrees`);
      redraw();
    },
  };
}

// The photo with its horizon line: a drag or Up and Down move the line, and set(horizon) is
// called once at a drag's end (set(horizon, true) for each key), horizon from 0 (top) to 1
// (bottom).
export function horizonView(img, line, set) {
  let horizon = 0.5;
  const place = (h) => {
    line.style.top = `${h * img.clientHeight}px`;
    line.setAttribute("aria-valuenow", h.toFixed(3));
  };
  img.addEventListener("load", () => place(horizon));
  line.addEventListener("pointerdown", (event) => {
    line.setPointerCapture(event.pointerId);
    const box = img.getBoundingClientRect();
    let h = horizon;
    const move = (e) => {
      h = Math.min(1, Math.max(0, (e.clientY - box.top) / box.height));
      place(h);
    };
    const up = () => {
      line.removeEventListener("pointermove", move);
      line.removeEventListener("pointerup", up);
      h = Math.round(h * 1000) / 1000;
      if (h !== horizon) set(h);
    };
    line.addEventListener("pointermove", move);
    line.addEventListener("pointerup", up);
  });
  line.addEventListener("keydown", (event) => {
    const step = event.key === "ArrowUp" ? -0.01 : event.key === "ArrowDown" ? 0.01 : 0;
    if (!step) return;
    event.preventDefault();
    set(Math.round(Math.min(1, Math.max(0, horizon + step)) * 1000) / 1000, true);
  });
  return {
    show(src, h) {
      horizon = h;
      if (src && img.getAttribute("src") !== src) img.src = src;
      place(h);
    },
  };
}
