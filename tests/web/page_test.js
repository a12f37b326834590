// The page in a real browser: Debian's chromium, driven by playwright-core, with the page served over http
// and opened from disk. Every listing, download and picture is held against what the native programs
// write for the same file and options.
// Environment: KV_SOURCE (the source tree), KV_BUILD (the build with bin/, web/index.html and
// web-test/node_modules).
"use strict";

const assert = require("node:assert/strict");
const {spawn, spawnSync} = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const {after, before, describe, test} = require("node:test");

const source = path.resolve(process.env.KV_SOURCE || path.join(__dirname, "../.."));
const build = path.resolve(process.env.KV_BUILD || path.join(source, "build"));
const bin = path.join(build, "bin");
const examples = path.join(source, "examples");
const pageFile = path.join(build, "web", "index.html");
const shots = path.join(build, "web-test");
const {chromium} = require(path.join(build, "web-test", "node_modules", "playwright-core"));

const measurementFiles = fs.readdirSync(examples).filter((f) => f.endsWith(".mf")).sort();
const rasterFiles = fs.readdirSync(examples).filter((f) => f.endsWith(".ras")).sort();

// A native program run on a file of `dir`, named as the page names it.
function native(program, args, dir = examples) {
  const run = spawnSync(path.join(bin, program), args, {cwd: dir, maxBuffer: 1 << 28});
  return {status: run.status, out: run.stdout, err: run.stderr.toString()};
}

// RGBA bytes of an image file, through ImageMagick.
function rgba(file) {
  const run = spawnSync("convert", [file, "-depth", "8", "rgba:-"], {maxBuffer: 1 << 28});
  assert.equal(run.status, 0, run.stderr.toString());
  return run.stdout;
}

function tempDir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), "kv-web-"));
}

let browser;
let server;
let serverUrl;

before(async () => {
  fs.mkdirSync(shots, {recursive: true});
  server = spawn("/usr/bin/python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
                                      path.dirname(pageFile)], {stdio: ["ignore", "pipe", "pipe"]});
  serverUrl = await new Promise((resolve, reject) => {
    let text = "";
    server.stdout.on("data", (d) => {
      text += d;
      const m = /port (\d+)/.exec(text);
      if (m) resolve(`http://127.0.0.1:${m[1]}/index.html`);
    });
    server.on("exit", (code) => reject(new Error(`http.server ended with ${code}`)));
  });
  const root = process.getuid && process.getuid() === 0;
  browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    chromiumSandbox: !root,  // as root chromium runs only without its sandbox
    args: ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
});

// The files the page offers to save, taken as its links hand them to the browser: the click on a link
// to a file the page made is kept from the browser's downloads (which drop a page's files beyond about
// ten a second) and its name and bytes are queued in window.kvOffered.
function takeOffers() {
  const made = new Map();
  const createObjectURL = URL.createObjectURL;
  URL.createObjectURL = (object) => {
    const url = createObjectURL.call(URL, object);
    made.set(url, object);
    return url;
  };
  const base64 = (blob) => new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result.slice(reader.result.indexOf(",") + 1));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(blob);
  });
  window.kvOffered = [];
  window.addEventListener("click", (e) => {
    const a = e.target;
    if (!(a instanceof HTMLAnchorElement) || !a.hasAttribute("download")) return;
    e.preventDefault();
    const blob = made.get(a.href);
    made.delete(a.href);
    window.kvOffered.push(blob ? base64(blob).then((bytes) => ({name: a.download, bytes}))
                               : Promise.resolve({name: a.download, bytes: null, href: a.href}));
  }, true);
}

// A page opened at `url`, failing on any console error or uncaught exception of the page. Its offered
// files are taken as takeOffers() describes, unless `offers` is false: then they go to the browser's
// downloads.
async function openPage(url, {viewport = {width: 1280, height: 900}, offers = true} = {}) {
  const context = await browser.newContext({acceptDownloads: true, viewport});
  if (offers) await context.addInitScript(takeOffers);
  const page = await context.newPage();
  const errors = [];
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(url);
  await page.waitForSelector("body[data-ready]", {timeout: 20000});
  return {page, errors, close: () => context.close()};
}

async function giveFile(page, name, buffer) {
  await page.evaluate(() => { delete document.body.dataset.shown; });
  await page.setInputFiles("#file", {name, mimeType: "application/octet-stream", buffer});
  await page.waitForSelector(`body[data-shown="${name}"]`, {timeout: 20000});
}

// The one file that a click makes the page offer: its name and bytes.
async function offered(page, click) {
  assert.equal(await page.evaluate(() => window.kvOffered.length), 0, "a file offered before the click");
  await click();
  await page.waitForFunction(() => window.kvOffered.length > 0, null, {timeout: 30000});
  const file = await page.evaluate(() => window.kvOffered.shift());
  assert.ok(file.bytes !== null, `${file.name}: offered from ${file.href}, not from a file the page made`);
  return {name: file.name, bytes: Buffer.from(file.bytes, "base64")};
}

// The file names that the programs' -d<folder> gives their outputs, by the page's buttons.
const mfconvExtensions = {"-fv": ".vcd", "-fj": ".json", "-fc": ".csv", "-fs": ".sr"};
const rfconvFormats = [["GIF", "-fg", ".gif"], ["PCX", "-fp", ".pcx"], ["Sun raster", "-fs", ".sun"],
                       ["raster file", "-fc", ".ras"]];
const printStream = (name, medium) =>
  `${path.parse(name).name}.${medium}${medium.startsWith("Postscript") ? ".ps" : ".prn"}`;

// The listing as the page shows it: mfprint's text, its sections under folds.
async function pageListing(page) {
  return page.textContent("#listing");
}

async function setMeasurementOptions(page, {meas = "n", kind = "", labels = false, period = "", unit = "ns"}) {
  await page.selectOption("#m-meas", meas);
  await page.selectOption("#m-kind", kind);
  await page.setChecked("#m-labels", labels);
  await page.fill("#m-period", period);
  await page.selectOption("#m-unit", unit);
  await page.dispatchEvent("#m-period", "change");
}

// Every download button of a measurement file against mfconv run with the arguments the button states.
async function checkMeasurementDownloads(page, name) {
  const buttons = await page.$$("#m-downloads button:not([hidden])");
  const formats = await page.$$eval("#m-downloads button:not([hidden])", (b) => b.map((e) => e.dataset.format));
  const both = (await page.inputValue("#m-meas")) === "b";
  assert.deepEqual(formats, both ? ["VCD", "JSON", "CSV", "CSV", "sigrok session", "sigrok session"]
                                 : ["VCD", "JSON", "CSV", "sigrok session"]);
  for (const button of buttons) {
    const args = JSON.parse(await button.getAttribute("data-args"));
    const want = native("mfconv", [...args, name]);
    assert.equal(want.status, 0, `${name}: mfconv ${args.join(" ")}: ${want.err}`);
    const file = await offered(page, () => button.click());
    assert.ok(file.bytes.equals(want.out), `${name}: mfconv ${args.join(" ")} differs in the page`);
    const of = both && ["-fc", "-fs"].includes(args[0]) ? `-${args[1].slice(2)}` : "";
    assert.equal(file.name, path.parse(name).name + of + mfconvExtensions[args[0]]);
  }
}

// The picture canvas's pixels against the native PNG of rfconv for the same options.
async function checkPicture(page, name, options) {
  await page.waitForFunction((want) => document.body.dataset.picture === want, JSON.stringify(options));
  const dir = tempDir();
  const png = path.join(dir, "native.png");
  const run = spawnSync(path.join(bin, "rfconv"), [...options, "-fn", name, png], {cwd: examples});
  assert.equal(run.status, 0, run.stderr.toString());
  const shown = await page.evaluate(() => {
    const canvas = document.getElementById("picture");
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let text = "";
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return {width: canvas.width, height: canvas.height, pixels: btoa(text)};
  });
  const want = rgba(png);
  const size = spawnSync("identify", ["-format", "%w %h", png]).stdout.toString().split(" ").map(Number);
  assert.deepEqual([shown.width, shown.height], size, `${name} ${options.join(" ")}: picture size`);
  assert.ok(Buffer.from(shown.pixels, "base64").equals(want), `${name} ${options.join(" ")}: picture pixels`);
  // The page's PNG: the same pixels.
  const pngFile = await offered(page, () => page.click('#r-downloads button[data-format="PNG"]'));
  assert.equal(pngFile.name, `${path.parse(name).name}.png`);
  const mine = path.join(dir, "page.png");
  fs.writeFileSync(mine, pngFile.bytes);
  assert.ok(rgba(mine).equals(want), `${name} ${options.join(" ")}: the page's PNG pixels`);
  fs.rmSync(dir, {recursive: true});
}

async function checkRasterDownloads(page, name, options) {
  for (const [format, option, extension] of rfconvFormats) {
    const button = `#r-downloads button[data-format="${format}"]`;
    const want = native("rfconv", [...options, option, name]);
    if (want.status !== 0) {
      // No file then, but rfconv's message.
      await page.click(button);
      assert.equal(await page.textContent("#r-message"), want.err);
      continue;
    }
    const file = await offered(page, () => page.click(button));
    assert.ok(file.bytes.equals(want.out), `${name}: rfconv ${options.join(" ")} ${option} differs in the page`);
    assert.equal(file.name, path.parse(name).name + extension);
  }
  assert.equal(await page.evaluate(() => window.kvOffered.length), 0, "no file offered without its click");
}

// The download buttons shown for a damaged file: each is live exactly when its program writes the file,
// and then offers the program's bytes.
async function checkOffersOfDamaged(page, name, dir) {
  const printer = await page.inputValue("#r-printer");
  const buttons = await page.$$("#m-downloads button, #r-downloads button, #r-print");
  for (const button of buttons) {
    if (!(await button.isVisible())) continue;
    const {args, format, id, disabled} = await button.evaluate((b) => ({
      args: b.dataset.args, format: b.dataset.format, id: b.id, disabled: b.disabled}));
    const command = args ? ["mfconv", ...JSON.parse(args)]
                  : id === "r-print" ? ["rfprint", `-p${printer}`]
                  : ["rfconv", format === "PNG" ? "-fn" : rfconvFormats.find(([f]) => f === format)[1]];
    const want = native(command[0], [...command.slice(1), name], dir);
    const what = `${name}: ${command.join(" ")}`;
    assert.equal(disabled, want.status !== 0, `${what}: ${disabled ? "not offered" : "offered"}`);
    if (!disabled && format !== "PNG") {
      assert.ok((await offered(page, () => button.click())).bytes.equals(want.out), `${what} differs in the page`);
    }
  }
}

// The value changes of a VCD's 1-bit wires, by wire name.
function vcdWires(text) {
  const words = text.split(/\s+/);
  const names = new Map();
  const wires = new Map();
  let i = 0;
  for (; i < words.length && words[i] !== "$enddefinitions"; ++i) {
    if (words[i] === "$var" && words[i + 1] === "wire" && words[i + 2] === "1") {
      names.set(words[i + 3], words[i + 4]);
      wires.set(words[i + 4], []);
    }
  }
  let time = 0;
  let end = 0;
  for (; i < words.length; ++i) {
    const w = words[i];
    if (w.startsWith("#")) {
      time = Number(w.slice(1));
      end = time;
    } else if (w.startsWith("b")) {
      ++i;
    } else if (names.has(w.slice(1))) {
      wires.get(names.get(w.slice(1))).push([time, w[0]]);
    }
  }
  return {wires, end};
}

for (const where of ["http", "file"]) {
  describe(`the page over ${where}`, () => {
    let session;
    let page;
    before(async () => {
      session = await openPage(where === "http" ? serverUrl : `file://${pageFile}`);
      page = session.page;
    });
    after(async () => {
      assert.deepEqual(session.errors, [], "no console errors");
      await session.close();
    });

    test("lists each measurement file as mfprint -p, in four foldable sections", async () => {
      for (const name of measurementFiles) {
        await giveFile(page, name, fs.readFileSync(path.join(examples, name)));
        const want = native("mfprint", ["-p", name]);
        const listing = await pageListing(page);
        assert.equal(listing, want.out.toString(), `${name}: the listing`);
        // Each section is folded under its own first line, which is not listed again; only the header
        // is open, so that the page is a few screens long, not thousands of lines.
        const sections = await page.$$eval("#listing details", (all) => all.map((d) => ({
          title: d.querySelector("summary").textContent, open: d.open})));
        assert.deepEqual(sections.map((d) => d.open), [true, false, false, false], `${name}: four sections`);
        for (const {title} of sections) {
          assert.match(title, /^[0-9a-f]{6} [A-Z_ ]+\n$/);
          assert.equal(listing.split(title).length, 2, `${name}: ${title.trim()} once`);
        }
        const height = await page.evaluate(() => document.documentElement.scrollHeight);
        assert.ok(height < 4 * 900, `${name}: the page is ${height} pixels long`);
        assert.equal(await page.isVisible("#message"), false);
      }
      // A file dropped on the page is shown as one chosen.
      const name = "kv6045-v3.mf";
      const bytes = Array.from(fs.readFileSync(path.join(examples, name)));
      const dropped = await page.evaluateHandle(({name, bytes}) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(bytes)], name));
        return transfer;
      }, {name, bytes});
      await page.evaluate(() => { delete document.body.dataset.shown; });
      await page.dispatchEvent("main", "drop", {dataTransfer: dropped});
      await page.waitForSelector(`body[data-shown="${name}"]`);
      assert.equal(await pageListing(page), native("mfprint", ["-p", name]).out.toString());
      // A section unfolds and folds away again.
      const second = page.locator("#listing details").nth(1);
      await second.locator("summary").click();
      assert.equal(await second.evaluate((d) => d.open), true);
      assert.ok(await second.locator("pre").isVisible());
      await second.locator("summary").focus();
      await page.keyboard.press("Enter");
      assert.equal(await second.evaluate((d) => d.open), false);
    });

    test("downloads the measurement's outputs as mfconv writes them", async () => {
      const cases = [
        {name: "kv6045.mf", options: {}},
        {name: "kv6045.mf", options: {meas: "r", kind: "s"}},
        {name: "kv6045.mf", options: {meas: "b", kind: "s", labels: true, period: "2500", unit: "us"}},
        {name: "kv6045-capture.mf", options: {labels: true, period: "10", kind: "t"}},
        {name: "kv6045-capture.mf", options: {meas: "r"}},
        {name: "kv6040-v0.mf", options: {kind: "s", labels: true}},
      ];
      for (const {name, options} of cases) {
        await giveFile(page, name, fs.readFileSync(path.join(examples, name)));
        await setMeasurementOptions(page, options);
        await checkMeasurementDownloads(page, name);
      }
    });

    test("draws the capture's waveform from mfconv's VCD, zooms and pans", async () => {
      const name = "kv6045-capture.mf";
      await giveFile(page, name, fs.readFileSync(path.join(examples, name)));
      await setMeasurementOptions(page, {});
      const {wires, end} = vcdWires(native("mfconv", ["-fv", "-mn", name]).out.toString());
      const wave = await page.evaluate(() => {
        const w = document.querySelector("#waves canvas").kvWave;
        return {rows: w.rows, width: w.canvas.width, height: w.canvas.height, end: w.vcd.end,
                trigger: w.triggers.map((t) => t.time)};
      });
      assert.equal(wave.end, end);
      // The trigger wire's rise is marked, not drawn as a row.
      const rise = wires.get("trigger").find(([, v]) => v === "1")[0];
      assert.deepEqual(wave.trigger, [rise], "the timing analyzer's trigger is marked");
      assert.ok(!wave.rows.some((r) => r.name === "trigger"));
      const checked = await page.evaluate((wires) => {
        const canvas = document.querySelector("#waves canvas");
        const w = canvas.kvWave;
        const g = canvas.getContext("2d");
        const trace = (x, y) => {
          const [r, gr, b] = g.getImageData(x, y, 1, 1).data;
          return r === 11 && gr === 92 && b === 173;
        };
        const faults = [];
        let n = 0;
        const marks = w.triggers.map((t) => w.xOf(t.time));
        for (const row of w.rows) {
          const changes = wires[row.name];
          if (!changes || row.width !== 1) continue;
          for (let k = 0; k < changes.length; ++k) {
            const t = changes[k][0];
            const next = k + 1 < changes.length ? changes[k + 1][0] : w.vcd.end;
            if (w.xOf(next) - w.xOf(t) < 6) continue;
            // A point of the level away from the trigger's mark.
            let x = Math.round((w.xOf(t) + w.xOf(next)) / 2);
            if (marks.some((m) => Math.abs(m - x) < 3)) x = Math.round(w.xOf(t) + 3);
            const high = changes[k][1] === "1";
            ++n;
            if (trace(x, row.yHigh) !== high || trace(x, row.yLow) !== !high) {
              faults.push(`${row.name} at ${t}: ${changes[k][1]}`);
            }
          }
        }
        return {faults, n};
      }, Object.fromEntries(wires));
      assert.deepEqual(checked.faults, []);
      assert.ok(checked.n > 20, "the wires' levels were looked at");
      await page.locator("#waves").screenshot({path: path.join(shots, `capture-waveform-${where}.png`)});

      // Keys, then the wheel, zoom; the arrows pan; 0 shows all again.
      const view = () => page.evaluate(() => {
        const v = document.querySelector("#waves canvas").kvWave.view;
        return {t0: v.t0, span: v.span};
      });
      await page.focus("#waves canvas");
      await page.keyboard.press("+");
      await page.keyboard.press("+");
      const zoomed = await view();
      assert.ok(zoomed.span < end);
      await page.keyboard.press("ArrowRight");
      assert.ok((await view()).t0 > zoomed.t0);
      await page.keyboard.press("0");
      assert.deepEqual(await view(), {t0: 0, span: end});
      const box = await page.locator("#waves canvas").boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.wheel(0, -100);
      await page.waitForFunction(() => document.querySelector("#waves canvas").kvWave.view.span < 64);

      // New above reference; the time axis once the period is given.
      await setMeasurementOptions(page, {meas: "b", kind: "s", period: "10"});
      assert.equal(await page.locator("#waves canvas").count(), 2);
      const scopes = await page.$$eval("#waves canvas", (c) => c.map((e) => [...new Set(e.kvWave.rows.map((r) => r.scope))]));
      assert.deepEqual(scopes, [["new.pod1", "new.pod2", "new.pod3"], ["ref.pod1", "ref.pod2", "ref.pod3"]]);
      await setMeasurementOptions(page, {period: "10"});
      const axis = await page.evaluate(() => document.querySelector("#waves canvas").kvWave.periodSeconds);
      assert.equal(axis, 10e-9, "the time axis in time");
      await setMeasurementOptions(page, {labels: true, period: "10"});
      const names = await page.evaluate(() => document.querySelector("#waves canvas").kvWave.rows.map((r) => r.name));
      assert.ok(names.includes("CLK") && names.includes("COUNT"), names.join(" "));
    });

    test("shows each screen dump as rfconv converts it and downloads its outputs", async () => {
      for (const name of rasterFiles) {
        await giveFile(page, name, fs.readFileSync(path.join(examples, name)));
        await checkPicture(page, name, []);
        await checkRasterDownloads(page, name, []);
      }
      await page.locator("#picture").screenshot({path: path.join(shots, `dump-picture-${where}.png`)});
    });

    test("applies rfconv's options to the picture and its downloads", async () => {
      const name = "small-40x24-d2.ras";
      await giveFile(page, name, fs.readFileSync(path.join(examples, name)));
      await page.check("#r-turn");
      await page.selectOption("#r-sw", "2");
      await page.selectOption("#r-sh", "3");
      await checkPicture(page, name, ["-r", "-s2:3"]);
      await page.check("#r-border");
      await page.selectOption("#r-bw", "4");
      await page.selectOption("#r-bh", "2");
      await page.check("#r-invert");
      await checkPicture(page, name, ["-r", "-s2:3", "-b4:2", "-i"]);
      await page.fill("#r-p1", "7");
      await page.dispatchEvent("#r-p1", "change");
      await page.getByLabel("set colour 2:", {exact: true}).check();
      await page.getByLabel("output value of colour 2", {exact: true}).fill("7");
      await page.$eval("#r-c2", (c) => {
        c.value = "#12ab34";
        c.dispatchEvent(new Event("change", {bubbles: true}));
      });
      const options = ["-r", "-s2:3", "-b4:2", "-i", "-p1=7", "-c7=18:171:52"];
      await checkPicture(page, name, options);
      await checkRasterDownloads(page, name, options);
      // Output values above GIF's 15: the picture from rfconv's Sun raster.
      await page.fill("#r-p1", "200");
      await page.dispatchEvent("#r-p1", "change");
      await page.fill("#r-cv2", "200");
      await page.dispatchEvent("#r-cv2", "change");
      const wide = ["-r", "-s2:3", "-b4:2", "-i", "-p1=200", "-c200=18:171:52"];
      await checkPicture(page, name, wide);
      const coloured = await page.evaluate(() => {
        const canvas = document.getElementById("picture");
        const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
        for (let i = 0; i < data.length; i += 4) {
          if (data[i] === 18 && data[i + 1] === 171 && data[i + 2] === 52) return true;
        }
        return false;
      });
      assert.ok(coloured, "the colour of output value 200 is in the picture");
      await checkRasterDownloads(page, name, wide);
      for (const id of ["#r-turn", "#r-border", "#r-invert", "#r-cset2"]) await page.uncheck(id);
      // Every check box says what it sets, in words beside it.
      const boxes = await page.$$eval("#raster input[type=checkbox]", (all) => all.map((c) => ({
        id: c.id, label: [...c.labels].map((l) => l.innerText.trim()).join(" ")})));
      assert.equal(boxes.length, 7);
      for (const {id, label} of boxes) assert.ok(label !== "", `#${id} has a label`);
      assert.equal(new Set(boxes.map((b) => b.label)).size, boxes.length, "each label its own");
      await page.selectOption("#r-sw", "1");
      await page.selectOption("#r-sh", "1");
      await page.fill("#r-p1", "");
      await page.dispatchEvent("#r-p1", "change");
      await checkPicture(page, name, []);
    });

    test("writes the printer stream of each of rfprint's twelve printers", async () => {
      const name = "small-40x24-d2.ras";
      await giveFile(page, name, fs.readFileSync(path.join(examples, name)));
      const printers = await page.$$eval("#r-printer option", (o) => o.map((e) => e.value));
      assert.equal(printers.length, 12);
      for (const medium of printers) {
        await page.selectOption("#r-printer", medium);
        const file = await offered(page, () => page.click("#r-print"));
        const want = native("rfprint", [`-p${medium}`, name]);
        assert.equal(want.status, 0, want.err);
        assert.ok(file.bytes.equals(want.out), `rfprint -p${medium} differs in the page`);
        assert.equal(file.name, printStream(name, medium), "named as rfprint -d names it");
      }
    });

    test("shows the programs' own messages for damaged and unknown files", async () => {
      const dir = tempDir();
      const cases = [
        {name: "cut.mf", bytes: fs.readFileSync(path.join(examples, "kv6045.mf")).subarray(0, 100),
         program: ["mfprint", "-p"]},
        // Cut in its settings: the measurements still convert.
        {name: "late.mf", bytes: fs.readFileSync(path.join(examples, "kv6045.mf")).subarray(0, 2000),
         program: ["mfprint", "-p"]},
        {name: "cut.ras", bytes: fs.readFileSync(path.join(examples, "timing-640x350-d2.ras")).subarray(0, 300),
         program: ["rfconv", "-fg"]},
        {name: "notes.txt", bytes: Buffer.from("neither of the two\n"), program: ["mfprint", "-p"]},
        {name: "empty", bytes: Buffer.alloc(0), program: ["rfconv"]},
      ];
      for (const c of cases) {
        fs.writeFileSync(path.join(dir, c.name), c.bytes);
        await giveFile(page, c.name, c.bytes);
        if (c.name.endsWith(".ras")) await page.waitForFunction(() => document.body.dataset.picture === "failed");
        const want = native(c.program[0], [...c.program.slice(1), c.name], dir);
        assert.notEqual(want.status, 0);
        assert.ok(await page.isVisible("#message"), `${c.name}: a message`);
        const shown = await page.textContent("#message-text");
        assert.ok(shown.includes(want.err), `${c.name}: ${JSON.stringify(shown)} holds ${JSON.stringify(want.err)}`);
        // Said once on the page, not again beside each part that meets it.
        const fault = want.err.trim().split("\n").pop();
        const text = await page.evaluate(() => document.body.innerText);
        assert.equal(text.split(fault).length, 2, `${c.name}: "${fault}" once in ${JSON.stringify(text)}`);
        await checkOffersOfDamaged(page, c.name, dir);
      }
      fs.rmSync(dir, {recursive: true});
      // The page goes on working.
      await giveFile(page, "kv6045.mf", fs.readFileSync(path.join(examples, "kv6045.mf")));
      assert.equal(await pageListing(page), native("mfprint", ["-p", "kv6045.mf"]).out.toString());
      assert.equal(await page.isVisible("#message"), false);
    });
  });
}

// The pixels of a screenshot (PNG), row by row, through ImageMagick.
function screenshotPixels(png) {
  const run = spawnSync("convert", ["png:-", "-depth", "8", "rgb:-"], {input: png, maxBuffer: 1 << 28});
  assert.equal(run.status, 0, run.stderr.toString());
  return run.stdout;
}

test("reads on a phone's screen: nothing wider than the screen, long lines wrapped or shown to scroll", async () => {
  const session = await openPage(serverUrl, {viewport: {width: 390, height: 800}});
  const {page} = session;
  const name = "kv6045-capture.mf";
  await giveFile(page, name, fs.readFileSync(path.join(examples, name)));
  const wide = await page.evaluate(() => document.documentElement.scrollWidth);
  assert.ok(wide <= 390, `the page is ${wide} pixels wide`);
  // The summary's lines wrap, the text as mfconv wrote it.
  const summary = page.locator("#summary pre").first();
  assert.equal(await summary.textContent(), native("mfconv", ["-fi", name]).out.toString());
  assert.ok(await summary.isVisible());
  assert.ok(await summary.evaluate((p) => p.scrollWidth <= p.clientWidth), "the summary's lines fit the screen");
  // The listing's lines keep their columns and scroll: the edge where more of them lies is shaded
  // (with the text made transparent, only the box's own pixels are left to look at).
  await page.addStyleTag({content: "#listing pre { color: transparent !important; }"});
  const listing = page.locator("#listing details[open] pre");
  const [scrolls, width] = await listing.evaluate((p) => [p.scrollWidth - p.clientWidth, p.clientWidth]);
  assert.ok(scrolls > 20, `the header's lines are ${scrolls} pixels wider than their box`);
  const edges = async () => {
    const rgb = screenshotPixels(await listing.screenshot());
    const row = Math.floor(rgb.length / (3 * width) / 2) * 3 * width;
    const grey = (x) => rgb[row + 3 * x] + rgb[row + 3 * x + 1] + rgb[row + 3 * x + 2];
    const middle = grey(width >> 1);
    return [middle - grey(1) > 60, middle - grey(width - 2) > 60];
  };
  assert.deepEqual(await edges(), [false, true], "shaded at the right, where the lines go on");
  await listing.evaluate((p) => { p.scrollLeft = p.scrollWidth; });
  assert.deepEqual(await edges(), [true, false], "scrolled to their ends: shaded at the left");
  await page.screenshot({path: path.join(shots, "phone.png"), fullPage: false});
  await giveFile(page, "timing-640x480-d2.ras", fs.readFileSync(path.join(examples, "timing-640x480-d2.ras")));
  await page.waitForFunction(() => document.body.dataset.picture === "[]");
  const dump = await page.evaluate(() => document.documentElement.scrollWidth);
  assert.ok(dump <= 390, `the page with a dump is ${dump} pixels wide`);
  assert.deepEqual(session.errors, []);
  await session.close();
});

test("saves a file for every click, clicked as fast as one can, as the browser's downloads", async () => {
  const session = await openPage(serverUrl, {offers: false});
  const {page} = session;
  const name = "small-40x24-d2.ras";
  await giveFile(page, name, fs.readFileSync(path.join(examples, name)));
  const saved = [];
  page.on("download", (d) => saved.push(d));
  // The clicks first, one after the other; what each should save afterwards.
  const asked = [];
  for (const [format, option, extension] of rfconvFormats) {
    await page.click(`#r-downloads button[data-format="${format}"]`);
    asked.push([path.parse(name).name + extension, "rfconv", [option]]);
  }
  for (const medium of await page.$$eval("#r-printer option", (o) => o.map((e) => e.value))) {
    await page.selectOption("#r-printer", medium);
    await page.click("#r-print");
    asked.push([printStream(name, medium), "rfprint", [`-p${medium}`]]);
  }
  const want = new Map(asked.map(([file, program, args]) => [file, native(program, [...args, name]).out]));
  assert.equal(want.size, 16);
  const clicks = want.size;
  for (let i = 0; i < clicks; ++i) {
    const file = i < saved.length ? saved[i] : await page.waitForEvent("download", {timeout: 30000});
    const bytes = fs.readFileSync(await file.path());
    const wanted = want.get(file.suggestedFilename());
    assert.ok(wanted && bytes.equals(wanted), `${file.suggestedFilename()}: saved once, as the program writes it`);
    want.delete(file.suggestedFilename());
  }
  assert.deepEqual([...want.keys()], [], "every file saved once");
  assert.deepEqual(session.errors, []);
  await session.close();
});
