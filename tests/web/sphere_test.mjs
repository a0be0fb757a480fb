// Sphere rooms in the browser, on the sphere tour (web_test_tours) as ostrivane-tour web
// publishes it: the address's pitch and field of view opened and followed, the keys, the
// wheel, a finger's drag and a pinch, the keyboard's "Walk to point N" buttons, the phone's
// pitch through look-around, what the page fetches, and the live region. Pixels are checked
// against the directions the viewer's geometry gives (ported below from its decisions).
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launch, near, openPage, serve } from "./browser.mjs";

const [pageDir, toursDir, , tool] = process.argv.slice(2);
const expect = JSON.parse(fs.readFileSync(path.join(toursDir, "expectations.json"), "utf8"));
const globe = expect.sphere;

// --- The view's geometry, as the viewer's decisions work it out ----------------------------
const kRad = Math.PI / 180;
const pitched = ([x, y, z], p) => {
  const c = Math.cos(p * kRad), s = Math.sin(p * kRad);
  return [x, y * c - z * s, y * s + z * c];
};
const yawed = ([x, y, z], a) => {
  const c = Math.cos(a * kRad), s = Math.sin(a * kRad);
  return [x * c + z * s, y, -x * s + z * c];
};
const eyeRay = (fov, x, y) => {
  const t = Math.tan((fov / 2) * kRad);
  return [((x + 0.5 - 512) / 512) * t, ((384 - (y + 0.5)) / 512) * t, -1];
};
// The heading (degrees counterclockwise from +x) and pitch that window pixel (x, y) shows.
const directionAt = (v, x, y) => {
  const [dx, dy, dz] = yawed(pitched(eyeRay(v.fov, x, y), v.pitch), v.offset * 180);
  return { yaw: Math.atan2(-dx, -dz) / kRad, pitch: Math.atan2(dy, Math.hypot(dx, dz)) / kRad };
};
// The view that puts direction d under window pixel (x, y), as a drag keeps it there.
const lookWith = (d, fov, x, y) => {
  const e = eyeRay(fov, x, y);
  const length = Math.hypot(e[0], e[1], 1);
  const rise = (length * Math.sin(d.pitch * kRad)) / Math.hypot(1, e[1]);
  const pitch = Math.max(-90, Math.min(90,
    Math.asin(Math.max(-1, Math.min(1, rise))) / kRad - Math.atan(e[1]) / kRad));
  const t = pitched(e, pitch);
  let yaw = (d.yaw - Math.atan2(-t[0], -t[2]) / kRad) % 360;
  if (yaw <= -180) yaw += 360;
  if (yaw > 180) yaw -= 360;
  return { offset: yaw / 180, pitch, fov };
};
// The view an address names: heading 0 shows the picture's column 0 at the centre.
const view = (heading, pitch, fov, sphere = 0) => ({ offset: 1 - heading / 180, pitch, fov, sphere });

// The cell colour a direction shows, or null near a cell's edge or where the point's one
// arrow may lie: point 0's toward point 1 along +x (heading 0), point 1's back (180).
const apart = (a, b) => {
  const d = Math.abs(a - b) % 360;
  return d > 180 ? 360 - d : d;
};
const cellAt = (d, sphere) => {
  let u = 0.5 - d.yaw / 360;
  u -= Math.floor(u);
  const across = u * globe.around, down = (0.5 - d.pitch / 180) * globe.down;
  if (Math.abs(across - Math.round(across)) < 0.1 || Math.abs(down - Math.round(down)) < 0.1 ||
      (d.pitch < -5 && apart(d.yaw, sphere === 0 ? 0 : 180) < 30))
    return null;
  return [8 + 16 * (Math.floor(across) % globe.around),
          16 + 32 * Math.min(globe.down - 1, Math.floor(down)), globe.blue[sphere]];
};

describe("sphere rooms", () => {
  let browser, closeBrowser, served, site;
  before(async () => {
    site = fs.mkdtempSync(path.join(os.tmpdir(), "ostrivane-sphere-site-"));
    fs.rmdirSync(site);
    const made = spawnSync(tool, ["web", path.join(toursDir, "sphere"), "-o", site,
                                  "--program", pageDir], { encoding: "utf8" });
    assert.equal(made.status, 0, made.stderr);
    ({ browser, close: closeBrowser } = await launch());
    served = await serve(site);
  });
  after(async () => {
    if (served) await served.close();
    if (closeBrowser) await closeBrowser();
    if (site) fs.rmSync(site, { recursive: true, force: true });
  });

  const open = async (hash = "", device = undefined) => {
    const session = await openPage(browser, served.url + hash, device);
    session.hash = () => session.page.evaluate(() => location.hash);
    session.where = () => session.page.$eval("[data-where]", (p) => p.textContent);
    session.waitForHash = (want) =>
      session.waitFor(`the address ${want}`, async (seen) => (seen.text = await session.hash()) === want);
    session.waitForWhere = (text) =>
      session.waitFor(`"${text}" said`, async (seen) => (seen.text = await session.where()) === text);
    // Waits until pixels across the window (clear of the mini-map and the return button)
    // show the cells the view v looks at.
    session.waitForView = (v, what) => session.waitFor(what, async (seen) => {
      const shot = await session.shot();
      let checked = 0;
      for (let y = 260; y < 700; y += 61)
        for (let x = 40; x < 940; x += 97) {
          const want = cellAt(directionAt(v, x, y), v.sphere || 0);
          if (!want) continue;
          const got = shot.at(x, y);
          if (!near(got, want, 12)) {
            seen.text = `at ${x},${y} (${got}) for (${want})`;
            return false;
          }
          ++checked;
        }
      seen.text = `${checked} pixels`;
      return checked > 12;
    });
    return session;
  };
  const tilesAsked = () => served.paths.filter((p) => /^\/data\/globe\/s\d-\d+-\d+\.png$/.test(p));

  test("an address's pitch and field of view open the view, which the address then follows, and a reload opens it again", async () => {
    const session = await open("#room=globe&point=0&heading=0&pitch=20&fov=60");
    try {
      await session.waitForView(view(0, 20, 60), "pitch 20, 60 degrees across");
      await session.waitForHash("#room=globe&point=0&heading=0&pitch=20&fov=60");
      // Up twice (a press and a release each, 1.8 degrees an event); the wheel away closer.
      await session.page.keyboard.press("ArrowUp");
      await session.page.keyboard.press("ArrowUp");
      await session.page.mouse.move(...(await session.point(700, 300)));
      await session.page.mouse.wheel({ deltaY: -100 });
      await session.waitForView(view(0, 27.2, 55), "7.2 degrees higher, 5 closer");
      await session.waitForHash("#room=globe&point=0&heading=0&pitch=27&fov=55");
      await session.waitForWhere("globe, point 1 of 2, facing north, looking up 27 degrees");
      await session.page.reload();
      await session.waitForView(view(0, 27, 55), "opened again at the address");
    } finally {
      await session.close();
    }
    // Out of the view's limits: kept within them; left out: level at 90 degrees.
    for (const [hash, v, shown] of [
      ["&pitch=-200&fov=5", view(90, -90, 30), "&pitch=-90&fov=30"],
      ["", view(90, 0, 90), "&pitch=0&fov=90"],
    ]) {
      const s = await open(`#room=globe&point=0&heading=90${hash}`);
      try {
        if (v.pitch > -90) await s.waitForView(v, `heading 90 ${hash}`);
        await s.waitForHash(`#room=globe&point=0&heading=90${shown}`);
      } finally {
        await s.close();
      }
    }
  });

  test("a band room asks for no tile file, a sphere room for no band, and its tiles facing the view come first", async () => {
    served.paths.length = 0;
    const flat = await open("#room=flat&point=0&heading=0");
    try {
      // Heading 0 puts the picture's column 0, its left colour's first, at the centre.
      await flat.waitForPixel(700, 400, expect.splitLeft, "the band room's panorama");
      assert.ok(!served.paths.includes("/data/flat/sphere.rm"), served.paths.join(" "));
    } finally {
      await flat.close();
    }
    served.paths.length = 0;
    // Facing 30 degrees right of column 0 and 30 up, the centre of the view lies in the tile
    // at 0, 128.
    const session = await open("#room=globe&point=0&heading=30&pitch=30&fov=60");
    try {
      await session.waitForView(view(30, 30, 60), "heading 30, pitch 30");
      await session.waitFor("both spheres fetched", async () =>
        tilesAsked().filter((p) => p.includes("/s1-")).length === 32);
      const tiles = tilesAsked();
      assert.equal(tiles[0], "/data/globe/s0-128-0.png", tiles.slice(0, 4).join(" "));
      assert.equal(tiles.findIndex((p) => p.includes("/s1-")), 32, "the current sphere's first");
      assert.equal(new Set(tiles).size, 64, "each tile once");
      assert.ok(!served.paths.some((p) => /band\d\.jpg$/.test(p)), served.paths.join(" "));
    } finally {
      await session.close();
    }
  });

  test("the keyboard alone walks by the arrows' buttons, keeping the view; screen readers follow; walking on holds no more", async () => {
    served.paths.length = 0;
    const session = await open("#room=globe&point=0&heading=0&pitch=-30&fov=80");
    const { page } = session;
    try {
      await session.waitForWhere("globe, point 1 of 2, facing north, looking down 30 degrees");
      const tree = await page.accessibility.snapshot();
      const names = [];
      const walkTree = (node) => {
        if (node.role === "button") names.push(node.name);
        (node.children || []).forEach(walkTree);
      };
      walkTree(tree);
      assert.ok(names.includes("Walk to point 2"), names.join(", "));
      // Tab to the button and press Enter, as a keyboard alone does.
      await page.focus("#canvas");
      for (let i = 0; i < 8; ++i) {
        await page.keyboard.press("Tab");
        if (await page.evaluate(() => document.activeElement.textContent === "Walk to point 2"))
          break;
      }
      assert.equal(await page.evaluate(() => document.activeElement.textContent), "Walk to point 2");
      await page.keyboard.press("Enter");
      await session.waitForHash("#room=globe&point=1&heading=0&pitch=-30&fov=80");
      await session.waitForWhere("globe, point 2 of 2, facing north, looking down 30 degrees");
      await session.waitForView(view(0, -30, 80, 1), "point 2's sphere, the same view");
      await session.waitFor("the way back offered", async () =>
        (await page.$$eval("[data-walk]", (b) => b.map((x) => x.textContent))).join() ===
          "Walk to point 1");
      // Walking back and forth holds no more textures or decoded pictures as it goes on.
      const walkTo = async (point) => {
        await page.click(`[data-walk="${point}"]`);
        await session.waitFor(`at point ${point + 1}`, async () =>
          (await session.hash()).includes(`&point=${point}&`));
      };
      const held = () => page.evaluate(() => [Module.liveTextures(), Module.decoded.size]);
      await walkTo(0);
      await walkTo(1);
      // Once both spheres are in: every tile asked for, no picture waiting, the count still.
      let last = null;
      await session.waitFor("both spheres in", async (seen) => {
        const now = await held();
        seen.text = `${now} after ${last}`;
        const still = last && now[0] === last[0] && now[1] === 0 && tilesAsked().length >= 64;
        last = now;
        if (!still) await new Promise((resolve) => setTimeout(resolve, 500));
        return still;
      });
      const early = await held();
      for (let i = 0; i < 5; ++i) {
        await walkTo(0);
        await walkTo(1);
      }
      assert.deepEqual(await held(), early, "textures and decoded pictures after 12 walks, against 2");
      assert.equal(tilesAsked().length, 64, "no tile asked for again");
    } finally {
      await session.close();
    }
  });

  test("one finger drags the panorama under it and two fingers pinch to zoom", async () => {
    const session = await open("#room=globe&point=0&heading=11&pitch=11&fov=90",
                               { width: 1024, height: 768, hasTouch: true });
    const { page } = session;
    const cdp = await page.createCDPSession();
    const touch = (type, points) => cdp.send("Input.dispatchTouchEvent", {
      type, touchPoints: points.map(([x, y], id) => ({ x, y, id })),
    });
    const frames = () => page.evaluate(
      () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    try {
      const start = view(11, 11, 90);
      await session.waitForView(start, "heading 11, pitch 11");
      // The finger's way in whole CSS pixels, which are window pixels in this window.
      await touch("touchStart", [[400, 300]]);
      await frames();
      for (let i = 1; i <= 4; ++i) {
        await touch("touchMove", [[400 + 15 * i, 300 + 10 * i]]);
        await frames();
      }
      await touch("touchEnd", []);
      const dragged = lookWith(directionAt(start, 400, 300), 90, 460, 340);
      await session.waitForView({ ...dragged, sphere: 0 }, "what lay under the finger stays under it");
      // Two fingers spread from 200 to 300 pixels apart: two notches closer.
      await touch("touchStart", [[412, 384]]);
      await frames();
      await touch("touchStart", [[412, 384], [612, 384]]);
      await frames();
      for (let i = 1; i <= 5; ++i) {
        await touch("touchMove", [[412 - 10 * i, 384], [612 + 10 * i, 384]]);
        await frames();
      }
      await touch("touchEnd", []);
      await session.waitForView({ ...dragged, fov: 80, sphere: 0 }, "zoomed to 80 degrees");
      await session.waitFor("the address's fov", async (seen) =>
        (seen.text = await session.hash()).endsWith("&fov=80"));
    } finally {
      await cdp.detach().catch(() => {});
      await session.close();
    }
  });

  test("look around follows the phone's pitch in a sphere room", async () => {
    const session = await open("#room=globe&point=0&heading=0&pitch=0&fov=90");
    const { page } = session;
    const cdp = await page.createCDPSession();
    await page.evaluate(() => window.addEventListener("deviceorientation", (e) => {
      window.lastBeta = e.beta;
    }));
    // Upright (beta 90) the phone looks at the horizon; tipped back to 120, 30 degrees up.
    const orient = async (beta) => {
      await cdp.send("DeviceOrientation.setDeviceOrientationOverride", { alpha: 0, beta, gamma: 0 });
      await page.waitForFunction((b) => window.lastBeta === b, { timeout: 10000 }, beta);
    };
    try {
      await session.waitForView(view(0, 0, 90), "level");
      await orient(90);
      const button = "[data-look-around]";
      await session.waitFor("the Look around button", async () =>
        !(await page.$eval(button, (b) => b.hidden)));
      // The button may still move as the page places its controls about it: pressed until on.
      await session.waitFor("Look around on", async () => {
        if ((await page.$eval(button, (b) => b.getAttribute("aria-pressed"))) === "true") return true;
        await page.click(button);
        return false;
      });
      await orient(91);
      await orient(120);
      await session.waitForView(view(0, 30, 90), "30 degrees up");
      await session.waitForHash("#room=globe&point=0&heading=0&pitch=30&fov=90");
    } finally {
      await cdp.detach().catch(() => {});
      await session.close();
    }
  });
});
