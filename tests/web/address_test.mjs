// The web tour's address, its keyboard and screen-reader buttons and its look-around, in
// headless Chromium on the address tour (web_test_tours): places reached by real input and
// opened again from the address, Back and Forward, addresses that name nothing, folder names
// that want URL-encoding, Tab/Enter/Space alone, the accessibility tree, and the phone's
// compass emulated through the DevTools protocol. Pixels come from screenshots.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { launch, near, openPage, serve } from "./browser.mjs";

const [pageDir, toursDir] = process.argv.slice(2);
const expect = JSON.parse(fs.readFileSync(path.join(toursDir, "expectations.json"), "utf8"));
const [openX, openY] = expect.openSpot;
const kReading = "Reading Room & Annex";
const kReadingHash = "#room=Reading%20Room%20%26%20Annex";
const kCafe = "Café #2 100%";
// The window shows 0.2 panorama units across its 1024 pixels and a full turn is 2 units, so
// a degree moves the picture 1024 / 0.2 * 2 / 360 pixels; heading 180 puts the split
// panoramas' seam at the centre, and a greater heading moves it left.
const kPixelsPerDegree = 1024 / 0.2 / 180;
const seamFor = (heading) => Math.round(512 - (heading - 180) * kPixelsPerDegree);
const kSeamRow = 400;

describe("address, keyboard and look-around", () => {
  let browser, closeBrowser, served;
  before(async () => {
    ({ browser, close: closeBrowser } = await launch());
    served = await serve(pageDir, path.join(toursDir, "address"));
  });
  after(async () => {
    if (served) await served.close();
    if (closeBrowser) await closeBrowser();
  });

  // What the program said on the console. The browser's own line for each 404 is left out:
  // a menu left idle fetches each room's description ahead, the Gone room's too.
  const programLines = (session) =>
    session.stderr.filter((l) => !l.startsWith("Failed to load resource"));
  const open = async (hash = "") => {
    const session = await openPage(browser, served.url + hash);
    session.hash = () => session.page.evaluate(() => location.hash);
    session.where = () => session.page.$eval("[data-where]", (p) => p.textContent);
    session.menu = () => session.waitForPixel(openX, openY, expect.title, "the menu's title");
    session.waitForHash = (hash, what = `the address ${hash}`) =>
      session.waitFor(what, async (seen) => (seen.text = await session.hash()) === hash);
    // Two of the browser's frames, by which the program has sampled the mouse.
    session.frames = () => session.page.evaluate(
      () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    session.waitForWhere = (text) =>
      session.waitFor(`"${text}" said`, async (seen) => (seen.text = await session.where()) === text);
    return session;
  };

  // The first column of the seam row that is nearer right than left, where the row runs
  // from left to right with one change; -1 otherwise.
  const seamColumn = async (session, left, right) => {
    const row = await session.shot(0, kSeamRow, 1024, 1);
    const d = (a, b) => a.reduce((sum, v, i) => sum + (v - b[i]) ** 2, 0);
    const isRight = (x) => d(row.at(x, 0), right) < d(row.at(x, 0), left);
    let seam = -1;
    for (let x = 0; x < 1024; ++x) {
      if (isRight(x) && seam < 0) seam = x;
      if (!isRight(x) && seam >= 0) return -1;
    }
    return seam;
  };
  const waitForSeam = (session, x, what, colours = [expect.splitLeft, expect.splitRight]) =>
    session.waitFor(`${what}: the seam at x = ${x}`, async (seen) => {
      const seam = await seamColumn(session, ...colours);
      seen.text = `seam at ${seam}`;
      return Math.abs(seam - x) <= 3;
    });
  const secondSplit = [expect.address.secondLeft, expect.address.secondRight];

  // A press of the real mouse, held until the program has taken it (what then shows).
  const press = async (session, x, y, shows, what) => {
    await session.page.mouse.move(...(await session.point(x, y)));
    await session.page.mouse.down();
    await shows(what);
    await session.page.mouse.up();
  };

  test("the address follows input, opens the same view again, and Back and Forward move", async () => {
    const session = await open();
    const { page } = session;
    try {
      await session.menu();
      assert.equal(await session.hash(), "");
      const entries = await page.evaluate(() => history.length);
      await press(session, 100, 115, () => session.waitForStdout("Button 1 pressed!"));
      await waitForSeam(session, 512, "the Reading Room");
      await session.waitForHash(`${kReadingHash}&point=0&heading=180`);
      assert.equal(await page.evaluate(() => history.length), entries + 1, "a room is an entry");
      // Point 2 on the mini-map, three plan units right of point 0; then a drag of 256
      // pixels to the right (45 degrees left) and ten presses of Right, twenty key events
      // (36 degrees right).
      await press(session, 228, 126, () => waitForSeam(session, 512, "point 2", secondSplit));
      await session.waitForHash(`${kReadingHash}&point=2&heading=180`);
      await page.mouse.move(...(await session.point(500, 400)));
      await session.frames();
      await page.mouse.down();
      await session.frames();
      await page.mouse.move(...(await session.point(756, 400)), { steps: 4 });
      await session.frames();
      await page.mouse.up();
      for (let i = 0; i < 10; ++i) await page.keyboard.press("ArrowRight");
      await waitForSeam(session, seamFor(171), "turned to 171 degrees", secondSplit);
      await session.waitForHash(`${kReadingHash}&point=2&heading=171`);
      assert.equal(await page.evaluate(() => history.length), entries + 1, "points and turns replace");
      const before = await session.shot(0, 300, 1024, 200);

      await page.reload();
      await waitForSeam(session, seamFor(171), "the same view after a reload", secondSplit);
      const again = await session.shot(0, 300, 1024, 200);
      let differing = 0;
      for (let y = 0; y < 200; ++y)
        for (let x = 0; x < 1024; ++x) if (!near(before.at(x, y), again.at(x, y), 2)) ++differing;
      assert.equal(differing, 0, "pixels that differ after the reload");
      assert.equal(await session.hash(), `${kReadingHash}&point=2&heading=171`);

      await page.goBack();
      await session.menu();
      await session.waitForHash("");
      await page.goForward();
      await waitForSeam(session, seamFor(171), "Forward: the place again", secondSplit);
      // The return button adds an entry; Back from the menu is the room again.
      await press(session, 990, 735, () => session.menu());
      await session.waitForHash("");
      await page.goBack();
      await waitForSeam(session, seamFor(171), "Back from the menu", secondSplit);
      await session.waitForHash(`${kReadingHash}&point=2&heading=171`);
      assert.deepEqual(programLines(session), []);
    } finally {
      await session.close();
    }
  });

  test("folder names with spaces, '&', '#', '%' and accents round-trip", async () => {
    const session = await open(`#room=${encodeURIComponent(kCafe)}&point=0&heading=-270`);
    try {
      await session.waitForPixel(openX, openY, expect.address.cafe, "the café, opened at once");
      await session.waitForHash(`#room=Caf%C3%A9%20%232%20100%25&point=0&heading=90`);
      await press(session, 990, 735, () => session.menu());
      await press(session, 100, 38 + 77 * 3, () => session.waitForStdout("Button 3 pressed!"));
      await session.waitForPixel(openX, openY, expect.address.cafe, "the café, chosen");
      // The heading is left out: a room that opens while the button is still held is turned
      // by the drag from where the mouse last was in a room, as the viewer does.
      await session.waitFor("the café's address", async (seen) =>
        /^#room=Caf%C3%A9%20%232%20100%25&point=0&heading=\d+$/.test(seen.text = await session.hash()));
      assert.deepEqual(programLines(session), []);
    } finally {
      await session.close();
    }
  });

  // Each opens the menu, says on one console line what was wrong, and clears the address.
  const kBad = [
    ["#room=Kitchn&point=0&heading=0", "names no room 'Kitchn'"],
    ["#room=hall&point=9&heading=0", "point 9"],
    ["#room=hall&point=-1&heading=0", "point '-1' is not a whole number"],
    ["#room=hall&point=0&heading=north", "heading 'north'"],
    ["#room=hall&point=0&heading=1.5", "heading '1.5'"],
    ["#room=hall&point=0", "has no heading"],
    ["#room=hall&room=hall&point=0&heading=0", "room twice"],
    ["#room=hall&point=0&heading=0&zoom=2", "'zoom'"],
    ["#room=%E0%A4%A&point=0&heading=0", "not percent-encoded"],
    ["#room=Gone&point=0&heading=0", "'Gone', whose data/Gone/info.rm could not be loaded (HTTP 404)"],
  ];
  test("an address that names nothing there opens the menu with one console line", async () => {
    for (const [hash, words] of kBad) {
      const session = await open(hash);
      try {
        await session.menu();
        await session.waitForHash("", `${hash} cleared`);
        await session.waitForWhere("The rooms");
        // The browser's own note of a request the site refused is not the page's line.
        const lines = programLines(session);
        assert.equal(lines.length, 1, `${hash}: ${JSON.stringify(lines)}`);
        assert.match(lines[0], /^ostrivane: .*; showing the menu$/);
        assert.ok(lines[0].includes(words), `${hash}: ${lines[0]}`);
        assert.deepEqual(session.errors, []);
      } finally {
        await session.close();
      }
    }
  });

  // The buttons and their names in Chromium's accessibility tree, in order.
  const namedButtons = async (session) => {
    const cdp = await session.page.createCDPSession();
    try {
      const { nodes } = await cdp.send("Accessibility.getFullAXTree");
      return nodes.filter((n) => !n.ignored && n.role && n.role.value === "button")
        .map((n) => n.name && n.name.value);
    } finally {
      await cdp.detach();
    }
  };
  const tabTo = async (session, selector) => {
    for (let i = 0; i < 20; ++i) {
      await session.page.keyboard.press("Tab");
      if (await session.page.evaluate((s) => document.activeElement.matches(s), selector)) return;
    }
    assert.fail(`Tab never reached ${selector}`);
  };

  test("the keyboard alone chooses a room, shows a point and returns; screen readers follow", async () => {
    const session = await open();
    const { page } = session;
    try {
      await session.menu();
      await session.waitForWhere("The rooms");
      assert.deepEqual((await namedButtons(session)).filter((n) => n !== "Full screen"),
                       ["hall", kReading, "Gone", kCafe]);
      // Focus on a room's button tints its icon, as the mouse over it does.
      await tabTo(session, '[data-room="1"]');
      await session.waitForPixel(100, 115, [0, expect.icons[1][1], 0], "the second icon tinted");
      assert.ok(near(await session.pixel(100, 38), expect.icons[0]));
      await page.keyboard.press("Enter");
      await waitForSeam(session, 512, "the Reading Room, chosen by Enter");
      await session.waitForWhere(`${kReading}, point 1 of 5, facing south`);
      assert.deepEqual(
        (await namedButtons(session)).filter((n) => /^Point|^Back/.test(n)),
        ["Point 1 of 5", "Point 2 of 5", "Point 3 of 5", "Point 4 of 5",
         "Point 5 of 5, beyond the mini-map from here", "Back to the rooms"]);
      // The arrow keys still turn the view; Tab goes on from the canvas to the buttons.
      await page.keyboard.press("ArrowLeft");
      await waitForSeam(session, seamFor(176.4), "turned by Left");
      await tabTo(session, '[data-point="1"]');
      await page.keyboard.press("Space");
      await session.waitForPixel(openX, openY, expect.address.points[1], "point 2's panorama");
      await session.waitForWhere(`${kReading}, point 2 of 5, facing south`);
      await session.waitForHash(`${kReadingHash}&point=1&heading=176`);
      await tabTo(session, "[data-back]");
      await page.keyboard.press("Enter");
      await session.menu();
      await session.waitForWhere("The rooms");
      await session.waitForHash("");
      assert.deepEqual(programLines(session), []);
    } finally {
      await session.close();
    }
  });

  test("look around turns the view with the phone's compass and stops at a drag", async () => {
    const session = await open(`${kReadingHash}&point=0&heading=180`);
    const { page } = session;
    const cdp = await page.createCDPSession();
    // The browser reads its (emulated) sensor at intervals and keeps only the latest value,
    // so each reading is awaited until the page has had it.
    const orient = async (alpha) => {
      await cdp.send("DeviceOrientation.setDeviceOrientationOverride", { alpha, beta: 90, gamma: 0 });
      await page.waitForFunction((a) => window.lastAlpha === a, { timeout: 10000 }, alpha);
    };
    await page.evaluate(() => window.addEventListener("deviceorientation", (e) => {
      window.lastAlpha = e.alpha;
    }));
    const button = "[data-look-around]";
    try {
      await waitForSeam(session, 512, "the Reading Room at 180 degrees");
      // Hidden until the browser gives a compass heading, then shown.
      assert.equal(await page.$eval(button, (b) => b.hidden), true);
      await orient(0);
      await session.waitFor("the Look around button", async () =>
        !(await page.$eval(button, (b) => b.hidden)));
      await page.click(button);
      await session.waitFor("the button pressed", async (seen) =>
        (seen.text = await page.$eval(button, (b) => b.getAttribute("aria-pressed"))) === "true");
      // The first reading is the start; the phone turned 10 degrees clockwise (alpha grows
      // anticlockwise) turns the view 10 degrees right.
      await orient(1);
      await orient(351);
      await waitForSeam(session, seamFor(190), "the phone turned 10 degrees right");
      await orient(6);
      await waitForSeam(session, seamFor(175), "and 15 degrees back left");
      await session.waitForWhere(`${kReading}, point 1 of 5, facing south`);
      // A drag ends it: later turns of the phone leave the view alone.
      await page.mouse.move(...(await session.point(600, 400)));
      await session.frames();
      await page.mouse.down();
      await session.frames();
      await page.mouse.move(...(await session.point(620, 400)), { steps: 2 });
      await session.frames();
      await page.mouse.up();
      assert.equal(await page.$eval(button, (b) => b.getAttribute("aria-pressed")), "false");
      const seam = await seamColumn(session, expect.splitLeft, expect.splitRight);
      assert.ok(Math.abs(seam - (seamFor(175) + 100)) <= 3, `seam at ${seam} after the drag`);
      await orient(300);
      await new Promise((resolve) => setTimeout(resolve, 300));
      assert.equal(await seamColumn(session, expect.splitLeft, expect.splitRight), seam);
      // Only in a room.
      await press(session, 990, 735, () => session.menu());
      assert.equal(await page.$eval(button, (b) => b.hidden), true);
    } finally {
      await cdp.detach().catch(() => {});
      await session.close();
    }
  });
});
