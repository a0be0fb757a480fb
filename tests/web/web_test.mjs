// The web edition in headless Chromium, held to the desktop end-to-end tests' expectations
// on the same tours (written by web_test_tours, with the numbers in expectations.json):
// real mouse and key input through the browser, pixels read from screenshots, standard
// output read from the console.
//   node web_test.mjs PAGE TOURS SITE TOOL
// PAGE holds index.html, ostrivane.js and ostrivane.wasm; TOURS is web_test_tours' folder;
// SITE is the sample tour's site as TOOL (ostrivane-tour) published it.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { devices, launch, memoryOverRoomChoices, near, openPage, serve, sparingData } from "./browser.mjs";
import "./address_test.mjs";
import "./offline_test.mjs";
import "./loading_test.mjs";
import "./sphere_test.mjs";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const [pageDir, toursDir, sampleSite, tool] = process.argv.slice(2);
if (!pageDir || !toursDir || !sampleSite || !tool) {
  console.error("usage: node web_test.mjs PAGE TOURS SITE TOOL");
  process.exit(2);
}
const expect = JSON.parse(fs.readFileSync(path.join(toursDir, "expectations.json"), "utf8"));
const [openX, openY] = expect.openSpot;
const [returnX, returnY] = expect.returnSpot;

// The split panorama's seam is at the window's centre when the view is not turned. The
// window shows 0.2 panorama units across its 1024 pixels; a key event turns by 0.01 units,
// a drag by 1/1024 unit per pixel.
const kSeamAtRest = 512;
const kPixelsPerUnit = 1024 / 0.2;
const kKeyStep = 0.01 * kPixelsPerUnit;
const kDragGain = kPixelsPerUnit / 1024;
const kSwipeGain = 1;  // a finger's swipe turns the view by its own length
const kSeamRow = 400;
const kSeamTolerance = 4;
// A swipe's way is shown in whole fifths, the rest kept for the next: less than 5 pixels more.
const kSwipeTolerance = kSeamTolerance + 5;

let browser, closeBrowser;
before(async () => ({ browser, close: closeBrowser } = await launch()));
after(async () => closeBrowser && (await closeBrowser()));

// Opens the tour in toursDir/name in a fresh page, served with the program from PAGE;
// prepare as openPage takes it.
async function openTour(name, device, prepare = null) {
  const served = await serve(pageDir, path.join(toursDir, name));
  const session = await openPage(browser, served.url, device, null, prepare);
  session.served = served;
  const close = session.close;
  session.close = async () => {
    await close();
    await served.close();
  };
  return session;
}

function squaredDistance(a, b) {
  return a.reduce((sum, v, i) => sum + (v - b[i]) ** 2, 0);
}

// The first column of the row that looks more like the split panorama's right half than
// its left, when the row runs from the left colour to the right one with one change; -1
// otherwise.
async function seamColumn(session) {
  const row = await session.shot(0, kSeamRow, 1024, 1);
  const isRight = (x) =>
    squaredDistance(row.at(x, 0), expect.splitRight) < squaredDistance(row.at(x, 0), expect.splitLeft);
  if (!near(row.at(0, 0), expect.splitLeft, 24) || !near(row.at(1023, 0), expect.splitRight, 24))
    return -1;
  let seam = -1;
  for (let x = 0; x < 1024; ++x) {
    if (isRight(x) && seam < 0) seam = x;
    if (!isRight(x) && seam >= 0) return -1;
  }
  return seam;
}

function waitForSeamAt(session, x, what, tolerance = kSeamTolerance) {
  return session.waitFor(`${what}: the seam at x = ${x}`, async (seen) => {
    const seam = await seamColumn(session);
    seen.text = seam < 0 ? "no single seam" : `seam at x = ${seam}`;
    return seam >= 0 && Math.abs(seam - x) <= tolerance;
  });
}

// A check that icon hovered alone (none for -1) shows only its green channel.
function iconsWithHover(session, hovered) {
  return async (seen) => {
    let ok = true;
    seen.text = "";
    for (let i = 0; i < 3; ++i) {
      const [x, y] = expect.iconCentres[i];
      const plain = expect.icons[i];
      const wanted = i === hovered ? [0, plain[1], 0] : plain;
      const got = await session.pixel(x, y);
      ok = near(got, wanted) && ok;
      seen.text += `icon ${i} (${got}); `;
    }
    return ok;
  };
}

// Opens the shared tour and chooses room index with button, released at once.
async function enterRoom(index, button = "left") {
  const session = await openTour("shared");
  await session.waitForPixel(openX, openY, expect.title, "the menu's title");
  const [x, y] = expect.iconCentres[index];
  await session.page.mouse.move(x, y);
  await session.page.mouse.down({ button });
  await session.waitForStdout(`Button ${index} pressed!`);
  await session.page.mouse.up({ button });
  return session;
}

describe("menu", () => {
  test("the title shows upright and unmirrored in the whole window", async () => {
    const session = await openTour("upright");
    try {
      const q = expect.upright;
      await session.waitForPixel(700, 150, q.topRight, "the title's top right quadrant");
      // Clear of the icon column: the left quadrants' parts right of it.
      assert.ok(near(await session.pixel(300, 100), q.topLeft), "top left");
      assert.ok(near(await session.pixel(300, 700), q.bottomLeft), "bottom left");
      assert.ok(near(await session.pixel(900, 700), q.bottomRight), "bottom right");
      assert.equal(await session.page.title(), "Ostrivane");
      const size = await session.page.$eval("#canvas", (c) => [c.width, c.height]);
      assert.deepEqual(size, [1024, 768]);
    } finally {
      await session.close();
    }
  });

  test("a title marked as turned by its EXIF orientation shows as the desktop shows it", async () => {
    // The browser would turn it half round; the page leaves it to the program's decoder.
    const session = await openTour("turned");
    try {
      const q = expect.upright;
      await session.waitForPixel(700, 150, q.topRight, "the title's top right quadrant");
      assert.ok(near(await session.pixel(300, 100), q.topLeft), "top left");
      assert.ok(near(await session.pixel(300, 700), q.bottomLeft), "bottom left");
      assert.ok(near(await session.pixel(900, 700), q.bottomRight), "bottom right");
    } finally {
      await session.close();
    }
  });

  test("icon bands, the loading line gone, and only the icon under the mouse tinted green", async () => {
    const session = await openTour("shared");
    try {
      // Until the browser's first mouse event SDL has the mouse at (0, 0), over icon 0, as
      // the desktop has it before the pointer first enters the window.
      await session.firstFrame();
      await session.page.mouse.move(openX, openY);
      await session.waitFor("three plain icons", iconsWithHover(session, -1));
      assert.equal(await session.page.$("#status"), null, "the loading line is gone");
      assert.ok(near(await session.pixel(openX, openY), expect.title));
      // The fourth band of the column holds no icon: the title shows there.
      assert.ok(near(await session.pixel(100, 270), expect.title));
      const [, y1] = expect.iconCentres[1];
      // x = 204 is the column's last whole pixel, 205 the first beyond it.
      await session.page.mouse.move(204, y1);
      await session.waitFor("icon 1 tinted at the column's edge", iconsWithHover(session, 1));
      await session.page.mouse.move(205, y1);
      await session.waitFor("no icon tinted just right of it", iconsWithHover(session, -1));
      const [x2, y2] = expect.iconCentres[2];
      await session.page.mouse.move(x2, y2);
      await session.waitFor("icon 2 alone tinted", iconsWithHover(session, 2));
      await session.page.mouse.move(openX, openY);
      await session.waitFor("no icon tinted once the mouse left", iconsWithHover(session, -1));
      assert.deepEqual(session.stdout, []);
    } finally {
      await session.close();
    }
  });

  test("a press on the third icon prints its index and fetches only that room", async () => {
    // A visitor sparing data: the idle menu fetches no room's first files ahead.
    const session = await openTour("shared", undefined, sparingData);
    try {
      await session.waitForPixel(openX, openY, expect.title, "the menu's title");
      const fetched = () => session.served.paths.filter((p) => p.startsWith("/data/"));
      // The menu fetches its own pictures and no room's description or panorama.
      assert.ok(!fetched().some((p) => p.endsWith(".rm") || p.includes("pano")), `${fetched()}`);
      const [x, y] = expect.iconCentres[2];
      await session.page.mouse.move(x, y);
      await session.page.mouse.down();
      await session.waitForStdout("Button 2 pressed!");
      await session.page.mouse.up();
      await session.waitForPixel(openX, openY, expect.attic, "the attic's panorama");
      assert.deepEqual(session.stdout, ["Button 2 pressed!"]);
      assert.ok(fetched().includes("/data/attic/pano.jpg"));
      assert.ok(!fetched().some((p) => p.startsWith("/data/hall/") && !p.endsWith("icon.jpg")));
    } finally {
      await session.close();
    }
  });
});

test("a picture the site lacks or cut short is named on the console and the rest goes on", async () => {
  const session = await openTour("missing");
  try {
    await session.firstFrame();
    // As on the desktop: the cut picture's line, and its part that is there.
    assert.ok(session.stderr.some((line) => line.includes("'data/attic/icon.jpg': the JPEG is cut short")),
              JSON.stringify(session.stderr));
    await session.page.mouse.move(...expect.iconCentres[1]);
    await session.page.mouse.down();
    await session.waitForStdout("Button 1 pressed!");
    await session.page.mouse.up();
    await session.waitFor("a message naming the picture", async (seen) => {
      seen.text = JSON.stringify(session.stderr);
      return session.stderr.some((line) => line.includes("data/library/pano.jpg"));
    });
    // The viewer runs on: the mini-map's frame shows.
    await session.waitFor("the mini-map's frame", async (seen) => {
      const got = await session.pixel(100, 17);
      seen.text = `(${got})`;
      return got[2] > 200;
    });
  } finally {
    await session.close();
  }
});

describe("viewer", () => {
  // A page that draws nothing while idle sees a click with no pause between its press and its
  // release begin and end between two frames: it still counts, once.
  test("a quick click on an icon of the idle menu chooses the room, and one on a point shows it", async () => {
    const session = await openTour("shared");
    const where = () => session.page.$eval("[data-where]", (e) => e.textContent);
    try {
      await session.waitForPixel(openX, openY, expect.title, "the menu's title");
      await sleep(1000);
      await session.page.mouse.click(...expect.iconCentres[0]);
      await session.waitForStdout("Button 0 pressed!");
      await session.waitFor("point 1 shown", async () => (await where()).includes("point 1 of 2"));
      await sleep(1000);
      await session.page.mouse.click(217, 159);  // point 1 on the mini-map, seen from point 0
      await session.waitFor("point 2 shown", async () => (await where()).includes("point 2 of 2"));
      assert.deepEqual(session.stdout, ["Button 0 pressed!"]);
    } finally {
      await session.close();
    }
  });

  test("the arrow keys and a drag turn the panorama", async () => {
    const session = await enterRoom(0);
    const { mouse, keyboard } = session.page;
    try {
      await waitForSeamAt(session, kSeamAtRest, "the hall's first panorama, centred");
      // A key's press and release each count.
      await keyboard.press("ArrowLeft");
      await waitForSeamAt(session, kSeamAtRest + 2 * kKeyStep, "Left pressed and released");
      await keyboard.press("ArrowRight");
      await keyboard.press("ArrowRight");
      await waitForSeamAt(session, kSeamAtRest - 2 * kKeyStep, "Right twice");
      // A key step seen after the mouse moved shows the program has the mouse there.
      await mouse.move(600, 500);
      await keyboard.press("ArrowLeft");
      await waitForSeamAt(session, kSeamAtRest, "Left once more");
      await mouse.down();
      await mouse.move(640, 500);
      await waitForSeamAt(session, kSeamAtRest + 40 * kDragGain, "a drag of 40 pixels right");
      await mouse.move(560, 500);
      await waitForSeamAt(session, kSeamAtRest - 40 * kDragGain, "the drag 80 pixels left");
      await mouse.up();
    } finally {
      await session.close();
    }
  });

  test("the mini-map's panel, circles and links, and a press on a point", async () => {
    const session = await enterRoom(0);
    const { mouse } = session.page;
    try {
      await waitForSeamAt(session, kSeamAtRest, "the hall's first panorama");
      // The panel lets half of the panorama through and adds half of (0.4, 0.4, 1): drawn
      // untextured with texture 0 bound, not black.
      const panel = [102, 102, 255];
      const blended = expect.splitLeft.map((v, i) => Math.floor((v + panel[i]) / 2));
      assert.ok(near(await session.pixel(60, 200), blended), `${await session.pixel(60, 200)}`);
      assert.ok(near(await session.pixel(320, 200), expect.splitLeft));
      // The panel's white frame, the current point's yellow circle round the panel's
      // centre (162, 126) and point 1's white circle round (217, 159).
      const map = await session.shot(16, 17, 292, 219);
      const count = (x0, y0, x1, y1, test) => {
        let n = 0;
        for (let y = y0; y <= y1; ++y)
          for (let x = x0; x <= x1; ++x) if (test(map.at(x - 16, y - 17))) ++n;
        return n;
      };
      const yellow = ([r, g, b]) => r > 200 && g > 200 && b < 80;
      const white = ([r, g, b]) => r > 200 && g > 200 && b > 200;
      // Circles are 0.08 map units, about 9 pixels, in radius.
      assert.ok(count(149, 113, 175, 139, yellow) > 20, "a yellow circle round point 0");
      assert.ok(count(157, 121, 167, 131, yellow) === 0, "the circle is an outline");
      assert.ok(count(204, 146, 230, 172, white) > 20, "a white circle round point 1");
      // The white frame, under the translucent panel drawn after it.
      const frame = (c) => near(c, [178, 178, 255]);
      assert.ok(count(16, 17, 307, 17, frame) > 280, "the panel's frame at its top");
      assert.ok(count(16, 17, 16, 235, frame) > 210, "the panel's frame at its left");

      await mouse.move(217, 159);
      await mouse.down();
      await session.waitForPixel(openX, openY, expect.hallSecond, "point 1's panorama");
      await mouse.up();
      // The plan is now centred on point 1, so point 0 lies up and to the left.
      await mouse.move(107, 93);
      await mouse.down();
      await waitForSeamAt(session, kSeamAtRest, "point 0's panorama again");
      await mouse.up();
    } finally {
      await session.close();
    }
  });

  test("the return button shows the menu, from which another room is chosen", async () => {
    const session = await enterRoom(0);
    const { mouse } = session.page;
    try {
      await waitForSeamAt(session, kSeamAtRest, "the hall's first panorama");
      assert.ok(near(await session.pixel(returnX, returnY), expect.returnButton));
      await mouse.move(returnX, returnY);
      await mouse.down();
      await session.waitFor("the menu again", async (seen) => {
        const title = await session.pixel(openX, openY);
        const icon = await session.pixel(...expect.iconCentres[1]);
        seen.text = `title (${title}), icon 1 (${icon})`;
        return near(title, expect.title) && near(icon, expect.icons[1]);
      });
      await mouse.up();
      await mouse.move(...expect.iconCentres[1]);
      await mouse.down({ button: "right" });
      await session.waitForStdout("Button 1 pressed!");
      await session.waitForPixel(openX, openY, expect.library, "the library's panorama");
      await mouse.up({ button: "right" });
      assert.deepEqual(session.stdout, ["Button 0 pressed!", "Button 1 pressed!"]);
    } finally {
      await session.close();
    }
  });
});

// Where the page shows the canvas, and its drawing buffer.
function shownCanvas(session) {
  return session.page.evaluate(() => {
    const canvas = document.getElementById("canvas");
    const r = canvas.getBoundingClientRect();
    const root = document.documentElement;
    return { left: r.left, top: r.top, width: r.width, height: r.height,
             bufferWidth: canvas.width, bufferHeight: canvas.height,
             scrollWidth: root.scrollWidth, scrollHeight: root.scrollHeight };
  });
}

// What is wrong with the canvas as shown on device ("" when nothing): it must lie whole in
// the window, centred, as large as 4:3 allows, with a drawing buffer of its shown size
// times the pixel ratio, and the page must not scroll.
async function misfit(session, device) {
  const got = await shownCanvas(session);
  const width = Math.min(device.width, (device.height * 4) / 3), height = (width * 3) / 4;
  const ratio = device.deviceScaleFactor || 1;
  const off = (a, b) => Math.abs(a - b) > 1;
  const seen = JSON.stringify(got);
  if (off(got.width, width) || off(got.height, height))
    return `shown ${got.width} by ${got.height}, not ${width} by ${height}: ${seen}`;
  if (off(got.left, (device.width - width) / 2) || off(got.top, (device.height - height) / 2))
    return `not centred: ${seen}`;
  if (off(got.bufferWidth, got.width * ratio) || off(got.bufferHeight, got.height * ratio))
    return `drawing buffer not the shown size times ${ratio}: ${seen}`;
  if (got.scrollWidth > device.width || got.scrollHeight > device.height)
    return `the page scrolls: ${seen}`;
  return "";
}

function waitForFit(session, device, what) {
  return session.waitFor(`${what}: the canvas fitted`, async (seen) => {
    seen.text = await misfit(session, device);
    return seen.text === "";
  });
}

describe("phones, tablets and windows", () => {
  test("the canvas fits each screen at 4:3 and the menu draws in the whole of it", async () => {
    for (const name of ["phoneUpright", "phoneSideways", "tablet", "laptop"]) {
      const device = devices[name];
      const session = await openTour("shared", device);
      try {
        await session.waitForPixel(openX, openY, expect.title, `${name}: the menu's title`);
        assert.equal(await misfit(session, device), "", name);
        // Drawn across the whole buffer: icon 2's band, and the title beside the return
        // button's corner.
        assert.ok(near(await session.pixel(...expect.iconCentres[2]), expect.icons[2]), name);
        assert.ok(near(await session.pixel(1000, 700), expect.title), name);
        assert.equal(await session.page.evaluate(() => document.activeElement.id), "canvas",
                     `${name}: the canvas has the keyboard`);
      } finally {
        await session.close();
      }
    }
  });

  test("held sideways: taps choose a room and a point, swipes add up, a tap returns", async () => {
    const session = await openTour("shared", devices.phoneSideways);
    try {
      await session.waitForPixel(openX, openY, expect.title, "the menu's title");
      await session.tap(...expect.iconCentres[0]);
      await session.waitForStdout("Button 0 pressed!");
      await waitForSeamAt(session, kSeamAtRest, "the hall's first panorama");
      // A swipe turns the view by its own length, the panorama under the finger (a touch
      // lands on a whole CSS pixel, about two of the window's here: lengths are as the
      // program saw them).
      let turned = await session.swipe(300, 500, 10);
      await waitForSeamAt(session, kSeamAtRest + turned * kSwipeGain, `a swipe of ${turned}`,
                          kSwipeTolerance);
      // Four swipes of 40 to the right, each landing elsewhere, turn it as far as one of 160.
      let four = 0;
      for (const x of [400, 600, 500, 420]) four += await session.swipe(x, 500, 40);
      assert.ok(Math.abs(four - 160) <= 4, `four swipes of 40 measured ${four}`);
      turned += four;
      // The seam stays in the window now, its edge blurred over tens of pixels on the small
      // canvas: found as the first column nearer the right half's colour.
      await waitForSeamAt(session, kSeamAtRest + turned * kSwipeGain,
                          `four swipes of 40 turned like one of ${four}`, kSwipeTolerance);
      turned += await session.swipe(700, 450, -turned);
      await waitForSeamAt(session, kSeamAtRest + turned * kSwipeGain, "one swipe back to the left",
                          kSwipeTolerance);
      // A tap on point 1's circle shows its panorama; one on point 0's shows that again.
      await session.tap(217, 159);
      await session.waitForPixel(openX, openY, expect.hallSecond, "point 1's panorama");
      await session.tap(107, 93);
      await waitForSeamAt(session, kSeamAtRest + turned * kSwipeGain, "point 0's panorama again",
                          kSwipeTolerance);
      await session.tap(returnX, returnY);
      await session.waitFor("the menu again", async (seen) => {
        const title = await session.pixel(openX, openY);
        seen.text = `title (${title})`;
        return near(title, expect.title);
      });
      assert.deepEqual(session.stdout, ["Button 0 pressed!"]);
    } finally {
      await session.close();
    }
  });

  test("a turn of the phone fits the canvas again, and a tap still lands on its icon", async () => {
    const session = await openTour("shared", devices.phoneSideways);
    try {
      await session.waitForPixel(openX, openY, expect.title, "the menu's title");
      await waitForFit(session, devices.phoneSideways, "sideways");
      await session.page.setViewport(devices.phoneUpright);
      await waitForFit(session, devices.phoneUpright, "turned upright");
      await session.page.setViewport({ ...devices.phoneUpright, height: 600 });
      await waitForFit(session, { ...devices.phoneUpright, height: 600 }, "resized");
      await session.tap(...expect.iconCentres[2]);
      await session.waitForStdout("Button 2 pressed!");
      await session.waitForPixel(openX, openY, expect.attic, "the attic's panorama");
      assert.deepEqual(session.stdout, ["Button 2 pressed!"]);
    } finally {
      await session.close();
    }
  });

  test("the fullscreen button enters and leaves fullscreen", async () => {
    const session = await openTour("shared", devices.laptop);
    try {
      await session.firstFrame();
      const inFullscreen = () => session.page.evaluate(() => document.fullscreenElement !== null);
      assert.equal(await session.page.$eval("#fullscreen", (b) => b.hidden), false);
      await session.page.click("#fullscreen");
      const label = () => session.page.$eval("#fullscreen", (b) => b.getAttribute("aria-label"));
      await session.waitFor("fullscreen, the button saying it leaves", async () =>
        (await inFullscreen()) && (await label()) === "Leave full screen");
      await session.page.click("#fullscreen");
      await session.waitFor("fullscreen left", async () =>
        !(await inFullscreen()) && (await label()) === "Full screen");
      assert.equal(await session.page.evaluate(() => document.activeElement.id), "canvas");
    } finally {
      await session.close();
    }
  });

  test("memory stays put over 50 room choices, and no tour file stays in memory", async () => {
    const session = await openTour("shared");
    try {
      const { one, last } = await memoryOverRoomChoices(session, expect);
      const growth = last.total - one.total;
      assert.ok(growth <= 8 * 1024 * 1024,
                `grew by ${growth} bytes: ${JSON.stringify(one)} -> ${JSON.stringify(last)}`);
      assert.deepEqual(last.tourFiles, [], "files left in the in-memory file system");
    } finally {
      await session.close();
    }
  });
});

describe("ostrivane-tour web", () => {
  test("the sample tour's site, as published, opens and shows a room", async () => {
    for (const name of ["index.html", "ostrivane.js", "ostrivane.wasm", "data/rooms.inf"])
      assert.ok(fs.existsSync(path.join(sampleSite, name)), name);
    const served = await serve(sampleSite);
    const session = await openPage(browser, served.url);
    try {
      await session.firstFrame();
      const [x, y] = expect.iconCentres[0];
      await session.page.mouse.move(x, y);
      await session.page.mouse.down();
      await session.waitForStdout("Button 0 pressed!");
      await session.page.mouse.up();
      // The mini-map's panel shows over the first room's panorama.
      await session.waitFor("the mini-map's frame", async (seen) => {
        const got = await session.pixel(100, 17);
        seen.text = `(${got})`;
        return got[2] > 200 && got[2] > got[0] + 40;
      });
      assert.deepEqual(session.stderr, []);
    } finally {
      await session.close();
      await served.close();
    }
  });

  // The sample's site with its program held back until released: { served, session, release }.
  const withProgramHeld = async (address = "") => {
    const served = await serve(sampleSite);
    let release;
    const held = new Promise((resolve) => (release = resolve));
    served.delay = (name) => name === "/ostrivane.wasm" && held;
    const session = await openPage(browser, served.url + address);
    const close = session.close;
    session.close = async () => {
      release();
      await close();
      await served.close();
    };
    return { session, release };
  };
  const posterShown = (session) => session.page.waitForFunction(() => {
    const poster = document.querySelector("[data-poster]");
    return poster && !poster.hidden && poster.complete && poster.naturalWidth === 1024;
  }, { polling: 50, timeout: 30000 });

  test("the poster shows the menu before the program runs, and its first frame replaces it pixel for pixel", async () => {
    const { session, release } = await withProgramHeld();
    try {
      await posterShown(session);
      const poster = await session.shot();
      release();
      await session.firstFrame();
      assert.equal(await session.page.$("[data-poster]"), null, "the poster gone");
      const frame = await session.shot();
      // The page's own controls sit over the tour's lower-right corner in a window of the
      // tour's size, and come as the page finds what it offers: not the poster's to match.
      const box = await session.page.$eval("[data-controls]", (c) => {
        const r = c.getBoundingClientRect();
        return { left: r.left - 8, top: r.top - 8, right: r.right + 8, bottom: r.bottom + 8 };
      });
      let total = 0, off = 0, compared = 0;
      for (let y = 0; y < 768; ++y)
        for (let x = 0; x < 1024; ++x) {
          if (x >= box.left && x < box.right && y >= box.top && y < box.bottom) continue;
          const a = poster.at(x, y), b = frame.at(x, y);
          const d = Math.max(...a.map((v, i) => Math.abs(v - b[i])));
          total += d;
          if (d > 16) ++off;
          ++compared;
        }
      // The poster is a JPEG of quality 92: off by a level or two, a little more at sharp edges.
      assert.ok(total / compared < 2 && off < compared / 1000,
                `mean difference ${(total / compared).toFixed(2)}, ${off} pixels off by more than 16`);
    } finally {
      await session.close();
    }
  });

  test("a room chosen on the poster, by its button or by the mouse, opens once the program runs; a room's address shows no poster", async () => {
    const ways = {
      "the keyboard": async (page) => {
        await page.keyboard.press("Tab");
        await page.keyboard.press("Tab");
        assert.equal(await page.evaluate(() => document.activeElement.dataset.room), "1");
        await page.keyboard.press("Enter");
        return 1;
      },
      "the mouse": async (page) => {
        await page.mouse.click(...expect.iconCentres[2]);
        return 2;
      },
    };
    for (const [way, choose] of Object.entries(ways)) {
      const { session, release } = await withProgramHeld();
      try {
        await posterShown(session);
        const room = await choose(session.page);
        await sleep(300);
        assert.deepEqual(session.stdout, [], `${way}: nothing runs yet`);
        release();
        await session.waitForStdout(`Button ${room} pressed!`, `${way}: room ${room} chosen`);
        await session.waitFor(`${way}: room ${room} shown`, async () =>
          (await session.page.$eval("[data-where]", (e) => e.textContent)).includes("point 1 of"));
      } finally {
        await session.close();
      }
    }
    const { session } = await withProgramHeld("#room=reading&point=0&heading=0");
    try {
      await session.page.waitForSelector("#status");
      assert.equal(await session.page.$("[data-poster]"), null);
    } finally {
      await session.close();
    }
  });

  test("a site's page asks for each of the menu's files once, an accented room's with the rest", async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "ostrivane-web-preload-"));
    try {
      // The shared tour with its first room named with a space, an accent and an ampersand.
      const tour = path.join(dir, "tour");
      fs.cpSync(path.join(toursDir, "shared"), tour, { recursive: true });
      const rooms = fs.readFileSync(path.join(tour, "data/rooms.inf"), "utf8").split("\n");
      const odd = "Café & co";
      fs.renameSync(path.join(tour, "data", rooms[0]), path.join(tour, "data", odd));
      fs.writeFileSync(path.join(tour, "data/rooms.inf"), [odd, ...rooms.slice(1)].join("\n"));
      const site = path.join(dir, "site");
      const run = spawnSync(tool, ["web", tour, "-o", site, "--program", pageDir], { encoding: "utf8" });
      assert.equal(run.status, 0, run.stderr);
      const served = await serve(site);
      const session = await openPage(browser, served.url);
      try {
        await session.firstFrame();
        const asked = served.paths.filter((p) => p.startsWith("/data/"));
        assert.deepEqual([...asked].sort(), [...new Set(asked)].sort(), `asked twice: ${asked}`);
        assert.ok(asked.includes(`/data/${odd}/icon.jpg`), `${asked}`);
        assert.deepEqual(session.stderr, []);
        await session.page.mouse.move(openX, openY);
        await session.waitFor("the menu's icons, the renamed room's too", iconsWithHover(session, -1));
      } finally {
        await session.close();
        await served.close();
      }
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });

  test("the site carries the tour's title, escaped, in the page and its Open Graph tags", async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "ostrivane-web-title-"));
    try {
      const title = `Tom & "Jerry's" <Hall>`;
      const site = path.join(dir, "site");
      const run = spawnSync(tool, ["web", path.join(toursDir, "shared"), "-o", site, "--title", title,
                                   "--program", pageDir], { encoding: "utf8" });
      assert.equal(run.status, 0, run.stderr);
      const served = await serve(site);
      const session = await openPage(browser, served.url);
      try {
        await session.firstFrame();
        assert.equal(await session.page.title(), title);
        const meta = (property) => session.page.$eval(`meta[property="${property}"]`,
                                                      (m) => m.getAttribute("content"));
        assert.equal(await meta("og:title"), title);
        assert.equal(await meta("og:image"), "data/title.jpg");
      } finally {
        await session.close();
        await served.close();
      }
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });

  test("publishes again over its own site, never over another folder", () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "ostrivane-web-site-"));
    try {
      const run = (...args) => spawnSync(tool, ["web", ...args, "--program", pageDir],
                                         { encoding: "utf8" });
      const site = path.join(dir, "site");
      const tour = path.join(toursDir, "shared");
      assert.equal(run(tour, "-o", site).status, 0);
      const again = run(tour, "-o", site);
      assert.equal(again.status, 0, again.stderr);
      assert.deepEqual(fs.readdirSync(dir), ["site"], "nothing left beside the site");
      assert.ok(fs.existsSync(path.join(site, "data/hall/split.jpg")));

      const other = path.join(dir, "other");
      fs.mkdirSync(other);
      fs.writeFileSync(path.join(other, "keep.txt"), "mine");
      const refused = run(tour, "-o", other);
      // A folder that is not the command's own, or no tour: it could not run (status 2).
      assert.equal(refused.status, 2);
      assert.match(refused.stderr, /other': not empty and not made by ostrivane-tour web/);
      assert.deepEqual(fs.readdirSync(other), ["keep.txt"]);

      const noTour = run(dir, "-o", path.join(dir, "third"));
      assert.equal(noTour.status, 2);
      assert.match(noTour.stderr, /data\/rooms\.inf' not found: a tour is the folder that holds data\/rooms\.inf/);
      assert.ok(!fs.existsSync(path.join(dir, "third")));
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});
