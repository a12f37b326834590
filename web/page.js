// The page: runs mfprint, mfconv, rfconv and rfprint (compiled to WebAssembly, see glue.cpp) on the file the
// user chooses, in this page, and shows and offers what they write.
"use strict";

const kMeasurementMagic = 0x71768241;  // mfprint's file identification
const kRasterMagic = 0x610a5926;       // the raster file's magic number

const $ = (id) => document.getElementById(id);

// ---- the programs ----

// Runs one program as its command line would: args without the program name. Returns the exit status,
// the standard output's bytes and the standard error's text.
function runProgram(kv, program, args) {
  const lines = [program, ...args].join("\n");
  const size = kv.lengthBytesUTF8(lines) + 1;
  const text = kv._malloc(size);
  kv.stringToUTF8(lines, text, size);
  const result = kv._kv_run(text);
  kv._free(text);
  const bytes = (data, length) => kv.HEAPU8.slice(data, data + length);
  const out = bytes(kv._kv_out_data(result), kv._kv_out_size(result));
  const err = new TextDecoder().decode(bytes(kv._kv_err_data(result), kv._kv_err_size(result)));
  const status = kv._kv_status(result);
  kv._kv_free(result);
  return {status, out, err};
}

// The file as the programs see it: in the in-memory file system under its own name, so that their
// messages and outputs name it as they would on the user's machine.
function placeFile(kv, name, bytes) {
  for (const old of kv.FS.readdir(".")) {
    if (old !== "." && old !== "..") kv.FS.unlink(old);
  }
  let safe = name.replace(/[\n/]/g, "_") || "input";
  kv.FS.writeFile(safe, bytes);
  if (safe.startsWith("-")) safe = "./" + safe;  // not taken for an option
  return safe;
}

// The WebAssembly as the page carries it: gzip-compressed, in base64.
async function carriedWasm() {
  const text = document.getElementById("kv-wasm").textContent.trim();
  let bytes;
  if (Uint8Array.fromBase64) {
    bytes = Uint8Array.fromBase64(text);
  } else {
    const binary = atob(text);
    bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  }
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("gzip"));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// rfconv's 8-bit Sun raster (standard type, with the red, green and blue colour map) drawn on the canvas;
// false for any other kind.
function sunRaster(bytes, canvas) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes.length < 32 || view.getUint32(0) !== 0x59a66a95) return false;
  const [width, height, depth, , type, mapType, mapLength] = [1, 2, 3, 4, 5, 6, 7].map((i) => view.getUint32(4 * i));
  if (depth !== 8 || type !== 1 || mapType !== 1 || mapLength !== 768) return false;
  const stride = Math.ceil(width / 2) * 2;
  const rows = 32 + 768;
  if (bytes.length < rows + stride * height) return false;
  canvas.width = width;
  canvas.height = height;
  const g = canvas.getContext("2d", {willReadFrequently: true});
  const image = g.createImageData(width, height);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const v = bytes[rows + y * stride + x];
      const at = 4 * (y * width + x);
      image.data[at] = bytes[32 + v];
      image.data[at + 1] = bytes[32 + 256 + v];
      image.data[at + 2] = bytes[32 + 512 + v];
      image.data[at + 3] = 255;
    }
  }
  g.putImageData(image, 0, 0);
  return true;
}

// ---- small helpers ----

function element(tag, attributes = {}, ...children) {
  const e = document.createElement(tag);
  for (const [key, value] of Object.entries(attributes)) {
    if (key === "text") e.textContent = value;
    else e.setAttribute(key, value);
  }
  for (const child of children) e.append(child);
  return e;
}

function showNote(id, text, bad) {
  const note = $(id);
  note.hidden = !text;
  note.textContent = text || "";
  note.classList.toggle("bad", !!bad);
}

// Offers the bytes as a file to save, one file a call. Chromium silently drops a page's downloads beyond
// about ten a second, so quick clicks would lose files: at most kSavesPerSecond are started in any second,
// the others wait their turn, in the order asked for.
const kSavesPerSecond = 8;
const saves = {waiting: [], started: [], timer: 0};

function saveBytes(bytes, name, type) {
  saves.waiting.push({blob: new Blob([bytes], {type: type || "application/octet-stream"}), name});
  startSaves();
}

function startSaves() {
  if (saves.timer) return;
  while (saves.waiting.length > 0) {
    const now = performance.now();
    saves.started = saves.started.filter((t) => now - t < 1000);
    if (saves.started.length >= kSavesPerSecond) {
      saves.timer = setTimeout(() => {
        saves.timer = 0;
        startSaves();
      }, saves.started[0] + 1000 - now);
      return;
    }
    saves.started.push(now);
    const {blob, name} = saves.waiting.shift();
    const url = URL.createObjectURL(blob);
    const a = element("a", {href: url, download: name});
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }
}

function lastLine(text) {
  const lines = text.split("\n").filter((line) => line.trim() !== "");
  return lines.length > 0 ? lines[lines.length - 1] : "";
}

function baseName(name) {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

// ---- VCD, as mfconv writes it ----

const kUnits = {s: 1, ms: 1e-3, us: 1e-6, ns: 1e-9, ps: 1e-12, fs: 1e-15};

function parseVcd(text) {
  const vcd = {signals: [], comments: [], tick: 1e-9, end: 0};
  const byId = new Map();
  const scopes = [];
  const words = text.split(/\s+/).filter((w) => w !== "");
  let i = 0;
  const until = () => {
    const from = i;
    while (i < words.length && words[i] !== "$end") ++i;
    return words.slice(from, i++);
  };
  for (; i < words.length; ) {
    const w = words[i++];
    if (w === "$enddefinitions") {
      until();
      break;
    } else if (w === "$scope") {
      scopes.push(until()[1] || "");
    } else if (w === "$upscope") {
      until();
      scopes.pop();
    } else if (w === "$var") {
      const [, width, id, name] = until();
      const signal = {scope: scopes.join("."), name, width: Number(width), id, changes: []};
      vcd.signals.push(signal);
      byId.set(id, signal);
    } else if (w === "$timescale") {
      const m = /^(\d+)\s*([a-z]+)$/.exec(until().join(" "));
      if (m) vcd.tick = Number(m[1]) * (kUnits[m[2]] || 1e-9);
    } else if (w === "$comment") {
      vcd.comments.push(until().join(" "));
    } else if (w.startsWith("$")) {
      until();
    }
  }
  let time = 0;
  for (; i < words.length; ++i) {
    const w = words[i];
    if (w[0] === "#") {
      time = Number(w.slice(1));
      vcd.end = Math.max(vcd.end, time);
    } else if (w[0] === "b" || w[0] === "B" || w[0] === "r" || w[0] === "R") {
      const signal = byId.get(words[++i]);
      if (signal) signal.changes.push([time, w.slice(1)]);
    } else if (w.startsWith("$")) {
      // $dumpvars and its $end frame the first values
    } else {
      const signal = byId.get(w.slice(1));
      if (signal) signal.changes.push([time, w[0]]);
    }
  }
  // mfconv marks each analyzer's trigger sample by a wire "trigger" in the analyzer's scope, which rises
  // there: a mark on the time axis, not a row.
  vcd.triggers = [];
  vcd.signals = vcd.signals.filter((signal) => {
    const m = /(?:^|\.)analyzer_(\d+)$/.exec(signal.scope);
    if (!m || signal.name !== "trigger" || signal.width !== 1) return true;
    const rise = signal.changes.find(([, value]) => value === "1");
    if (rise) vcd.triggers.push({analyzer: Number(m[1]), scope: signal.scope, time: rise[0]});
    return false;
  });
  return vcd;
}

// ---- the waveform canvas ----

const kLabelWidth = 120;
const kRowHeight = 22;
const kAxisHeight = 26;
const kTrace = "#0b5cad";
const kTriggerColour = "#c0392b";

function niceStep(raw) {
  const p = Math.pow(10, Math.floor(Math.log10(raw)));
  for (const m of [1, 2, 5, 10]) {
    if (m * p >= raw) return m * p;
  }
  return 10 * p;
}

function formatTime(seconds) {
  const units = [["s", 1], ["ms", 1e-3], ["us", 1e-6], ["ns", 1e-9], ["ps", 1e-12]];
  if (seconds === 0) return "0";
  for (const [unit, scale] of units) {
    if (Math.abs(seconds) >= scale * 0.999) return `${+(seconds / scale).toPrecision(6)} ${unit}`;
  }
  return `${seconds.toExponential(3)} s`;
}

// One waveform: the panel of one measurement. All panels shown share the view (the visible time span).
class Wave {
  constructor(vcd, title, view, ticksPerSample, periodSeconds) {
    this.vcd = vcd;
    this.view = view;
    this.ticksPerSample = ticksPerSample;
    this.periodSeconds = periodSeconds;
    this.triggers = vcd.triggers;
    this.canvas = element("canvas", {tabindex: "0", role: "img", "aria-label": `waveform of the ${title}`});
    this.box = element("div", {class: "wave"}, element("h4", {text: title}), this.canvas);
    this.canvas.height = kAxisHeight + vcd.signals.length * kRowHeight + 4;
    this.canvas.style.height = `${this.canvas.height}px`;
    this.canvas.kvWave = this;
  }

  plotWidth() {
    return this.canvas.width - kLabelWidth - 8;
  }

  xOf(t) {
    return kLabelWidth + ((t - this.view.t0) / this.view.span) * this.plotWidth();
  }

  draw() {
    const canvas = this.canvas;
    const width = Math.max(200, Math.floor(canvas.clientWidth || 600));
    if (canvas.width !== width) canvas.width = width;
    const g = canvas.getContext("2d");
    g.fillStyle = "#fff";
    g.fillRect(0, 0, canvas.width, canvas.height);
    g.font = "12px ui-monospace, monospace";
    g.textBaseline = "middle";
    this.drawAxis(g);
    this.rows = [];
    this.vcd.signals.forEach((signal, r) => {
      const top = kAxisHeight + r * kRowHeight;
      const row = {name: signal.name, scope: signal.scope, width: signal.width, yHigh: top + 4,
                   yLow: top + kRowHeight - 4};
      this.rows.push(row);
      g.fillStyle = "#1b1b1b";
      g.fillText(signal.name, 4, top + kRowHeight / 2, kLabelWidth - 8);
      g.strokeStyle = "#eee";
      g.beginPath();
      g.moveTo(kLabelWidth, top + kRowHeight - 0.5);
      g.lineTo(canvas.width, top + kRowHeight - 0.5);
      g.stroke();
      this.drawSignal(g, signal, row);
    });
    for (const trigger of this.triggers) {
      const x = Math.round(this.xOf(trigger.time)) + 0.5;
      if (x < kLabelWidth || x > canvas.width) continue;
      g.strokeStyle = kTriggerColour;
      g.setLineDash([4, 3]);
      g.beginPath();
      g.moveTo(x, kAxisHeight - 6);
      g.lineTo(x, canvas.height);
      g.stroke();
      g.setLineDash([]);
      g.fillStyle = kTriggerColour;
      g.fillText(`T${trigger.analyzer}`, x + 3, kAxisHeight - 8);
    }
  }

  drawAxis(g) {
    const view = this.view;
    const pixels = this.plotWidth();
    const perSample = this.ticksPerSample;
    // Steps in samples, or in seconds once the period is known.
    const seconds = this.periodSeconds > 0;
    const tickSeconds = seconds ? this.periodSeconds / perSample : 0;
    const toUnit = (t) => (seconds ? t * tickSeconds : t / perSample);
    const step = niceStep((toUnit(view.span) * 90) / pixels);
    const first = Math.ceil(toUnit(view.t0) / step) * step;
    g.fillStyle = "#5b5b5b";
    g.strokeStyle = "#ddd";
    g.fillText(seconds ? "time" : "sample", 4, 10);
    for (let v = first; v <= toUnit(view.t0 + view.span) + step / 2; v += step) {
      const t = seconds ? v / tickSeconds : v * perSample;
      const x = Math.round(this.xOf(t)) + 0.5;
      if (x > this.canvas.width) break;
      g.beginPath();
      g.moveTo(x, kAxisHeight - 4);
      g.lineTo(x, this.canvas.height);
      g.stroke();
      g.fillText(seconds ? formatTime(v) : String(+v.toPrecision(10)), x + 2, 10);
    }
  }

  drawSignal(g, signal, row) {
    const changes = signal.changes;
    if (changes.length === 0) return;
    const view = this.view;
    const left = kLabelWidth;
    const right = this.canvas.width;
    // The first change at or before the view's start.
    let lo = 0;
    let hi = changes.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (changes[mid][0] <= view.t0) lo = mid;
      else hi = mid - 1;
    }
    g.save();
    g.beginPath();
    g.rect(left, row.yHigh - 3, right - left, row.yLow - row.yHigh + 6);
    g.clip();
    g.lineWidth = 1;
    const mid = (row.yHigh + row.yLow) / 2;
    const end = this.vcd.end;
    for (let k = lo; k < changes.length; ++k) {
      const [t, value] = changes[k];
      const next = k + 1 < changes.length ? changes[k + 1][0] : end;
      const x0 = Math.max(left, this.xOf(t));
      const x1 = Math.min(right, this.xOf(next));
      if (this.xOf(t) > right) break;
      if (x1 < left) continue;
      const known = !/[xXzZ]/.test(value);
      g.strokeStyle = g.fillStyle = known ? kTrace : kTriggerColour;
      g.beginPath();
      if (signal.width === 1) {
        // Whole pixels, as rectangles: a long stroked line is drawn in pieces whose joints blend.
        const y = value === "1" ? row.yHigh : value === "0" ? row.yLow : Math.round(mid);
        if (k > 0 && this.xOf(t) >= left) g.fillRect(Math.round(x0), row.yHigh, 1, row.yLow - row.yHigh + 1);
        g.fillRect(Math.round(x0), y, Math.round(x1) - Math.round(x0) + 1, 1);
      } else {
        const a = Math.round(x0) + 0.5;
        const b = Math.round(x1) + 0.5;
        const bevel = Math.min(3, (b - a) / 2);
        g.moveTo(a, mid);
        g.lineTo(a + bevel, row.yHigh + 0.5);
        g.lineTo(b - bevel, row.yHigh + 0.5);
        g.lineTo(b, mid);
        g.lineTo(b - bevel, row.yLow + 0.5);
        g.lineTo(a + bevel, row.yLow + 0.5);
        g.closePath();
        g.stroke();
        const text = known ? parseInt(value, 2).toString(16).toUpperCase() : value;
        if (g.measureText(text).width + 8 < b - a) {
          g.fillStyle = "#1b1b1b";
          g.fillText(text, a + 5, mid + 0.5);
        }
      }
    }
    g.restore();
  }
}

// The view all panels share, with the mouse, touch and keys that move it.
class WaveView {
  constructor(end) {
    this.end = Math.max(1, end);
    this.waves = [];
    this.fit();
  }

  fit() {
    this.t0 = 0;
    this.span = this.end;
  }

  zoom(factor, atT) {
    const minSpan = Math.max(this.end / 100000, 2);
    const span = Math.min(this.end, Math.max(minSpan, this.span * factor));
    this.t0 = atT - ((atT - this.t0) * span) / this.span;
    this.span = span;
    this.clamp();
  }

  pan(dt) {
    this.t0 += dt;
    this.clamp();
  }

  clamp() {
    this.t0 = Math.min(Math.max(0, this.t0), this.end - this.span);
  }

  redraw() {
    for (const wave of this.waves) wave.draw();
  }

  attach(wave) {
    this.waves.push(wave);
    const canvas = wave.canvas;
    const tAt = (clientX) => {
      const box = canvas.getBoundingClientRect();
      const x = ((clientX - box.left) * canvas.width) / box.width;
      return this.t0 + ((x - kLabelWidth) / wave.plotWidth()) * this.span;
    };
    canvas.addEventListener("wheel", (e) => {
      e.preventDefault();
      this.zoom(e.deltaY > 0 ? 1.25 : 0.8, tAt(e.clientX));
      this.redraw();
    }, {passive: false});
    let dragX = null;
    canvas.addEventListener("pointerdown", (e) => {
      dragX = e.clientX;
      canvas.setPointerCapture(e.pointerId);
      canvas.focus();
    });
    canvas.addEventListener("pointermove", (e) => {
      if (dragX === null) return;
      this.pan(tAt(dragX) - tAt(e.clientX));
      dragX = e.clientX;
      this.redraw();
    });
    const stop = () => { dragX = null; };
    canvas.addEventListener("pointerup", stop);
    canvas.addEventListener("pointercancel", stop);
    canvas.addEventListener("keydown", (e) => {
      const centre = this.t0 + this.span / 2;
      const step = this.span * (e.shiftKey ? 0.5 : 0.1);
      const keys = {
        "+": () => this.zoom(0.8, centre), "=": () => this.zoom(0.8, centre),
        "-": () => this.zoom(1.25, centre), "_": () => this.zoom(1.25, centre),
        ArrowLeft: () => this.pan(-step), ArrowRight: () => this.pan(step),
        Home: () => this.pan(-this.end), End: () => this.pan(this.end), 0: () => this.fit(),
      };
      const action = keys[e.key];
      if (!action) return;
      e.preventDefault();
      action();
      this.redraw();
    });
  }
}

// ---- the page ----

class Page {
  constructor(kv) {
    this.kv = kv;
    this.file = null;  // {name, bytes, arg}
    this.damage = null;  // the last line of the message of a damaged file shown, else null
    // The printers, as rfprint's help names them; the screen is the page's own picture.
    const printers = new TextDecoder().decode(runProgram(kv, "rfprint", ["--help"]).out);
    const list = printers.slice(printers.indexOf("could be :") + 10);
    this.printers = list.split(/\s+/).filter((p) => p !== "" && p !== "Screen");
    this.setUpControls();
  }

  setUpControls() {
    const fill = (id, from, to, chosen) => {
      for (let v = from; v <= to; ++v) $(id).append(element("option", {value: v, text: v}));
      $(id).value = String(chosen);
    };
    fill("r-sw", 1, 9, 1);
    fill("r-sh", 1, 9, 1);
    fill("r-bw", 0, 9, 1);
    fill("r-bh", 1, 9, 1);
    for (let cv = 0; cv < 4; ++cv) {
      $("r-pixmap").append(element("label", {text: `${cv} → `},
          element("input", {id: `r-p${cv}`, type: "number", min: "0", max: "255", placeholder: "as is",
                            "aria-label": `output value of pixel value ${cv}`})));
    }
    // Each row: set (-c) the colour of an output value.
    for (let i = 0; i < 4; ++i) {
      $("r-colours").append(element("span", {class: "colour"},
          element("label", {}, element("input", {type: "checkbox", id: `r-cset${i}`}), ` set colour ${i}:`),
          element("label", {text: " value "},
                  element("input", {id: `r-cv${i}`, type: "number", min: "0", max: "255", value: String(i),
                                    "aria-label": `output value of colour ${i}`})),
          element("input", {id: `r-c${i}`, type: "color", value: ["#ffffff", "#aaaaaa", "#555555", "#000000"][i],
                            "aria-label": `colour ${i}`})));
    }
    for (const p of this.printers) $("r-printer").append(element("option", {value: p, text: p}));
    for (const id of ["m-meas", "m-kind", "m-labels", "m-period", "m-unit"]) {
      $(id).addEventListener("change", () => this.showMeasurementOutputs());
    }
    $("r-options").addEventListener("change", () => this.showPicture());
    $("r-options").addEventListener("input", (e) => { if (e.target.type === "color") this.showPicture(); });
    $("r-print").addEventListener("click", () => this.print());

    $("file").addEventListener("change", () => {
      if ($("file").files.length > 0) this.open($("file").files[0]);
    });
    document.addEventListener("dragover", (e) => {
      e.preventDefault();
      document.body.classList.add("dragging");
    });
    document.addEventListener("dragleave", () => document.body.classList.remove("dragging"));
    document.addEventListener("drop", (e) => {
      e.preventDefault();
      document.body.classList.remove("dragging");
      if (e.dataTransfer.files.length > 0) this.open(e.dataTransfer.files[0]);
    });
    new ResizeObserver(() => { if (this.view) this.view.redraw(); }).observe($("waves"));
  }

  run(program, args) {
    return runProgram(this.kv, program, [...args, this.file.arg]);
  }

  async open(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    this.openBytes(file.name, bytes);
  }

  // Shows the file: measurement and raster files are told apart by their first four bytes.
  openBytes(name, bytes) {
    this.file = {name, bytes, arg: placeFile(this.kv, name, bytes)};
    this.damage = null;
    const magic = bytes.length >= 4 ? new DataView(bytes.buffer, bytes.byteOffset).getUint32(0) : 0;
    $("measurement").hidden = true;
    $("raster").hidden = true;
    $("message").hidden = true;
    if (magic === kMeasurementMagic) {
      this.showMeasurement();
    } else if (magic === kRasterMagic) {
      this.showRaster();
    } else {
      const list = this.run("mfprint", ["-p"]);
      const conv = this.run("rfconv", []);
      this.showMessage("Neither a measurement file nor a screen dump", `${list.err}\n${conv.err}`);
    }
    document.body.dataset.shown = name;
  }

  showMessage(title, text) {
    $("message-title").textContent = title;
    $("message-text").textContent = text;
    $("message").hidden = false;
  }

  // Whether a program's message is the damage of the file that the page's message already names: then
  // it is not shown a second time.
  repeatsDamage(err) {
    return this.damage !== null && lastLine(err) === this.damage;
  }

  // ---- measurement files ----

  showMeasurement() {
    $("m-name").textContent = this.file.name;
    $("measurement").hidden = false;
    const listing = this.run("mfprint", ["-p"]);
    this.showListing(new TextDecoder().decode(listing.out));
    // A damaged file: mfprint's message once, above; mfconv meets the same fault.
    this.damage = listing.status !== 0 ? lastLine(listing.err) : null;
    if (this.damage !== null) this.showMessage("mfprint could not list the whole file", listing.err);
    showNote("m-down-message", "");
    this.showSummary();
    this.makeMeasurementDownloads();
    this.shownOptions = null;
    this.showMeasurementOutputs();
  }

  // The listing in its four sections, each folded under its first line, only the header's open: a file of
  // a few kilobytes lists to thousands of lines. The text shown is mfprint's, whole, each line once.
  showListing(text) {
    const box = $("listing");
    box.replaceChildren();
    const lines = text.split(/(?<=\n)/);
    let part = {title: null, text: ""};
    const parts = [part];
    for (const line of lines) {
      if (/^[0-9a-f]{6} \S/.test(line)) {
        part = {title: line, text: ""};
        parts.push(part);
      } else {
        part.text += line;
      }
    }
    for (const p of parts) {
      const pre = element("pre", {class: "listing-text scrolls", text: p.text});
      if (p.title === null) {
        box.append(pre);
      } else {
        const details = element("details", {}, element("summary", {text: p.title}), pre);
        details.open = box.querySelector("details") === null;
        box.append(details);
      }
    }
  }

  // mfconv's summary of the file, its lines wrapped to the page's width (each indented past its start).
  showSummary() {
    const summary = this.run("mfconv", ["-fi"]);
    const lines = new TextDecoder().decode(summary.out).split(/(?<=\n)/).filter((line) => line !== "");
    $("summary").replaceChildren(element("pre", {class: "summary-text"},
                                         ...lines.map((line) => element("span", {text: line}))));
    if (summary.status === 0) return;
    const text = this.repeatsDamage(summary.err) ? "No summary: mfconv stops at the fault named above." : summary.err;
    $("summary").append(element("pre", {class: "note bad", text}));
  }

  // The options the page shows, as mfconv's command line.
  mfconvOptions() {
    const args = [`-m${$("m-meas").value}`];
    if ($("m-kind").value !== "") args.push(`-k${$("m-kind").value}`);
    if ($("m-labels").checked) args.push("-l");
    const period = $("m-period").value.trim();
    if (period !== "") args.push(`-t${period}${$("m-unit").value}`);
    return args;
  }

  periodSeconds() {
    const period = Number($("m-period").value.trim());
    return $("m-period").value.trim() !== "" && period > 0 ? period * kUnits[$("m-unit").value] : 0;
  }

  // The waveform and the downloads for the options, again only when they changed (a change event also
  // comes when a field that was edited back loses the focus).
  showMeasurementOutputs() {
    if (!this.file) return;
    const shown = JSON.stringify(this.mfconvOptions());
    if (this.shownOptions === shown) return;
    this.shownOptions = shown;
    this.showWaves();
    this.showMeasurementDownloads();
  }

  // The waveform of the VCD that mfconv writes for the options; with both measurements (-mb) the new one
  // above the reference, each in its own scope.
  showWaves() {
    const box = $("waves");
    box.replaceChildren();
    this.view = null;
    const result = this.run("mfconv", ["-fv", ...this.mfconvOptions()]);
    if (result.status !== 0) {
      const repeated = this.repeatsDamage(result.err);
      showNote("wave-message", repeated ? "No waveform: mfconv stops at the fault named above." : result.err, true);
      return;
    }
    showNote("wave-message", "");
    const vcd = parseVcd(new TextDecoder().decode(result.out));
    const both = $("m-meas").value === "b";
    const panels = both ? [["new", "new measurement"], ["ref", "reference measurement"]]
                        : [["", $("m-meas").value === "r" ? "reference measurement" : "new measurement"]];
    this.view = new WaveView(vcd.end);
    const seconds = this.periodSeconds();
    const perSample = seconds > 0 ? seconds / vcd.tick : 1;
    for (const [scope, title] of panels) {
      const within = (s) => !scope || s.scope === scope || s.scope.startsWith(`${scope}.`);
      const part = {...vcd, signals: vcd.signals.filter(within), triggers: vcd.triggers.filter(within)};
      const wave = new Wave(part, title, this.view, perSample, seconds);
      box.append(wave.box);
      this.view.attach(wave);
    }
    this.view.redraw();
  }

  // The download buttons stay while the file is shown (a click that ends an edit of the options must not
  // lose its button); their command lines follow the options. The JSON tree is of the whole file; the
  // CSV and the session file hold one measurement, so with both chosen each has a button for each.
  makeMeasurementDownloads() {
    const box = $("m-downloads");
    box.replaceChildren();
    const formats = [["-fv", "VCD", ".vcd", ""], ["-fj", "JSON", ".json", ""], ["-fc", "CSV", ".csv", "n"],
                     ["-fc", "CSV", ".csv", "r"], ["-fs", "sigrok session", ".sr", "n"],
                     ["-fs", "sigrok session", ".sr", "r"]];
    for (const [option, label, extension, ofBoth] of formats) {
      const button = element("button", {type: "button", "data-format": label, "data-option": option,
                                        "data-of-both": ofBoth});
      button.addEventListener("click", () => {
        const args = JSON.parse(button.dataset.args);
        const result = this.run("mfconv", args);
        if (result.status !== 0) {
          showNote("m-down-message", result.err, true);
          return;
        }
        showNote("m-down-message", "");
        const which = button.dataset.ofBoth && $("m-meas").value === "b" ? `-${button.dataset.ofBoth}` : "";
        saveBytes(result.out, baseName(this.file.name) + which + extension);
      });
      box.append(button);
    }
  }

  // The buttons' command lines for the options. On a damaged file each is tried: what mfconv cannot write
  // for it is not offered.
  showMeasurementDownloads() {
    const both = $("m-meas").value === "b";
    for (const button of $("m-downloads").querySelectorAll("button")) {
      const option = button.dataset.option;
      let args = [option, ...this.mfconvOptions()];
      if (option === "-fj") args = [option];
      const ofBoth = button.dataset.ofBoth;
      if (ofBoth && both) args[1] = `-m${ofBoth}`;
      button.hidden = ofBoth === "r" && !both;
      button.dataset.args = JSON.stringify(args);
      button.textContent = `${button.dataset.format} (mfconv ${args.join(" ")})`;
      button.disabled = this.damage !== null && !button.hidden && this.run("mfconv", args).status !== 0;
      button.title = button.disabled ? "mfconv cannot write it: the file is damaged (see above)" : "";
    }
  }

  // ---- raster files ----

  rfconvOptions() {
    const args = [];
    if ($("r-turn").checked) args.push("-r");
    if ($("r-sw").value !== "1" || $("r-sh").value !== "1") args.push(`-s${$("r-sw").value}:${$("r-sh").value}`);
    if ($("r-border").checked) args.push(`-b${$("r-bw").value}:${$("r-bh").value}`);
    if ($("r-invert").checked) args.push("-i");
    for (let cv = 0; cv < 4; ++cv) {
      const v = $(`r-p${cv}`).value.trim();
      if (v !== "") args.push(`-p${cv}=${v}`);
    }
    for (let i = 0; i < 4; ++i) {
      if (!$(`r-cset${i}`).checked) continue;
      const hex = $(`r-c${i}`).value;
      const rgb = [1, 3, 5].map((k) => parseInt(hex.slice(k, k + 2), 16));
      args.push(`-c${$(`r-cv${i}`).value}=${rgb.join(":")}`);
    }
    return args;
  }

  // A dump that rfconv cannot read (whatever the options) is damaged: its message is shown once, above,
  // and nothing of it is offered.
  showRaster() {
    $("r-name").textContent = this.file.name;
    $("raster").hidden = false;
    const read = this.run("rfconv", ["-fc"]);
    this.damage = read.status !== 0 ? lastLine(read.err) : null;
    if (this.damage !== null) this.showMessage("rfconv could not read the file", read.err);
    showNote("r-message", "");
    const box = $("r-downloads");
    box.replaceChildren();
    const formats = [["-fg", "GIF", ".gif"], ["-fn", "PNG", ".png"], ["-fp", "PCX", ".pcx"],
                     ["-fs", "Sun raster", ".sun"], ["-fc", "raster file", ".ras"]];
    for (const [option, label, extension] of formats) {
      const button = element("button", {type: "button", "data-format": label, text: label});
      button.addEventListener("click", () => this.convert(option, extension));
      box.append(button);
    }
    const damaged = this.damage !== null;
    for (const control of [...$("r-options").elements, ...box.children, $("r-printer"), $("r-print")]) {
      control.disabled = damaged;
    }
    $("picture-box").hidden = damaged;
    this.showPicture();
  }

  // The picture for the options: rfconv's GIF decoded by the browser, or, for output values above GIF's
  // 15, its 8-bit Sun raster with its colour map, decoded here. Returns rfconv's result, the canvas drawn.
  async pictureOf(args, canvas) {
    const gif = this.run("rfconv", [...args, "-fg"]);
    const sun = gif.status !== 0 ? this.run("rfconv", [...args, "-fs"]) : null;
    if (sun && sun.status === 0 && sunRaster(sun.out, canvas)) return {...sun, args: [...args, "-fs"]};
    if (gif.status !== 0) return {...gif, args: [...args, "-fg"]};
    const image = await createImageBitmap(new Blob([gif.out], {type: "image/gif"}),
                                          {colorSpaceConversion: "none", premultiplyAlpha: "none"});
    canvas.width = image.width;
    canvas.height = image.height;
    canvas.getContext("2d", {willReadFrequently: true}).drawImage(image, 0, 0);
    image.close();
    return {...gif, args: [...args, "-fg"]};
  }

  async showPicture() {
    const args = this.rfconvOptions();
    const turn = (this.pictureTurn = (this.pictureTurn || 0) + 1);
    delete document.body.dataset.picture;  // until the picture is drawn: then its options, or "failed"
    if (this.damage !== null) {
      showNote("r-info", "");
      document.body.dataset.picture = "failed";
      return;
    }
    const canvas = document.createElement("canvas");
    const made = await this.pictureOf(args, canvas);
    if (this.pictureTurn !== turn) return;  // the options or the file changed meanwhile
    showNote("r-info", `rfconv ${made.args.join(" ")}\n${made.err}`, made.status !== 0);
    const picture = $("picture");
    if (made.status !== 0) {
      picture.width = picture.height = 0;
      document.body.dataset.picture = "failed";
      return;
    }
    picture.width = canvas.width;
    picture.height = canvas.height;
    picture.getContext("2d", {willReadFrequently: true}).drawImage(canvas, 0, 0);
    document.body.dataset.picture = JSON.stringify(args);
  }

  // The PNG: the pixels of the picture for the options, through the browser's PNG encoder.
  async savePng(name) {
    const canvas = document.createElement("canvas");
    const gif = await this.pictureOf(this.rfconvOptions(), canvas);
    if (gif.status !== 0) {
      showNote("r-message", gif.err, true);
      return;
    }
    canvas.toBlob((blob) => saveBytes(blob, name, "image/png"), "image/png");
  }

  convert(option, extension) {
    const name = baseName(this.file.name) + extension;
    if (option === "-fn") {
      this.savePng(name);
      return;
    }
    const result = this.run("rfconv", [...this.rfconvOptions(), option]);
    if (result.status !== 0) {
      showNote("r-message", result.err, true);
      return;
    }
    showNote("r-message", "");
    saveBytes(result.out, name);
  }

  print() {
    const medium = $("r-printer").value;
    const result = this.run("rfprint", [`-p${medium}`]);
    if (result.status !== 0) {
      showNote("r-message", result.err, true);
      return;
    }
    showNote("r-message", result.err);
    // As rfprint -d names it: .ps for the PostScript media, .prn for the printers.
    const extension = medium.startsWith("Postscript") ? ".ps" : ".prn";
    saveBytes(result.out, `${baseName(this.file.name)}.${medium}${extension}`);
  }
}

// The programs start from the WebAssembly carried in this page itself: nothing is fetched, so the page
// works from a web server and opened from disk alike.
carriedWasm().then((wasmBinary) => KvModule({wasmBinary})).then((kv) => {
  kv.FS.mkdir("/files");
  kv.FS.chdir("/files");
  window.kvPage = new Page(kv);
  window.kvRun = (program, args) => runProgram(kv, program, args);
  $("loading").textContent = "";
  document.body.dataset.ready = String(Math.round(performance.now()));
}, (error) => {
  $("loading").textContent = `The programs could not be started: ${error}`;
});
