// Scores SVG renderings against reference pictures, the judge of qzsvggen.dll.
//
//   node score.mjs --check CORPUS      every NAME.svg against NAME.ppm; damaged-NAME.svg must fail
//   node score.mjs --peers CORPUS      the same for our SVGs and for libemf2svg's and Inkscape's
//                                      conversions of NAME.emf, as bench lines and a table
//   node score.mjs --realworld CORPUS  the peers' table for the real-world corpus, per program;
//                                      fails below the goal (see realWorld)
//   node score.mjs --renderers DIR...  our SVGs drawn by resvg, librsvg and Inkscape, compared
//
// The SVG is rendered by resvg at the reference's width over white. Both pictures are blurred
// by a 3 × 3 box, which absorbs anti-aliasing; a pixel then matches when the other picture has
// a colour within Tolerance somewhere in its 3 × 3 neighbourhood, both ways round, which absorbs
// the one-pixel shifts of rounding and of glyphs from another rasteriser. The score is the share
// of matching pixels among those that either picture inks (differs from white), so an empty
// page scores 0 against a drawing, and a picture missing its text loses the text's pixels.
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../../oracles/package.json'));
const { Resvg } = require('@resvg/resvg-js');

export const PassMark = 0.85;
const Ink = 40, Tolerance = 64;

function readPpm(file) {
  const data = fs.readFileSync(file);
  const header = data.toString('latin1', 0, 64).match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  if (!header) throw new Error(`${file}: not a binary PPM`);
  const [w, h] = [Number(header[1]), Number(header[2])];
  const rgb = new Float32Array(w * h * 3);
  const start = header[0].length;
  for (let i = 0; i < rgb.length; i++) rgb[i] = data[start + i];
  return { w, h, rgb };
}

// The metric-compatible families that Wine's GDI substitutes for Arial, Times New Roman and
// Courier New; loading only these keeps each rendering fast.
const fontDir = '/usr/share/fonts/truetype/liberation';
const fonts = {
  loadSystemFonts: false, defaultFontFamily: 'Liberation Sans', sansSerifFamily: 'Liberation Sans',
  serifFamily: 'Liberation Serif', monospaceFamily: 'Liberation Mono',
  fontFiles: fs.existsSync(fontDir) ? fs.readdirSync(fontDir).filter(f => /^Liberation(Sans|Serif|Mono)-/.test(f)).map(f => path.join(fontDir, f)) : [],
};

// The SVG rendered at w × h over white; a rendering that fails is an empty page.
function render(svgText, w, h) {
  const rgb = new Float32Array(w * h * 3).fill(255);
  let image;
  try {
    image = new Resvg(svgText, { fitTo: { mode: 'width', value: w }, background: 'rgba(255,255,255,1)', font: fonts }).render();
  } catch {
    return { rgb, failed: true };
  }
  const px = image.pixels, iw = image.width, ih = image.height; // getters that cross into native code
  for (let y = 0; y < Math.min(h, ih); y++)
    for (let x = 0; x < Math.min(w, iw); x++) {
      const s = (y * iw + x) * 4, d = (y * w + x) * 3, a = px[s + 3] / 255;
      for (let c = 0; c < 3; c++) rgb[d + c] = px[s + c] * a + 255 * (1 - a);
    }
  return { rgb, failed: false };
}

// A 3 × 3 box blur, separably, with the edges averaging what they have.
function blur(rgb, w, h) {
  const tmp = new Float32Array(rgb.length), out = new Float32Array(rgb.length);
  const row = w * 3;
  for (let y = 0; y < h; y++) {
    const base = y * row;
    for (let i = 0; i < row; i++) {
      const x = (i / 3) | 0;
      let sum = rgb[base + i], n = 1;
      if (x > 0) { sum += rgb[base + i - 3]; n++; }
      if (x + 1 < w) { sum += rgb[base + i + 3]; n++; }
      tmp[base + i] = sum / n;
    }
  }
  for (let y = 0; y < h; y++) {
    const base = y * row;
    for (let i = 0; i < row; i++) {
      let sum = tmp[base + i], n = 1;
      if (y > 0) { sum += tmp[base + i - row]; n++; }
      if (y + 1 < h) { sum += tmp[base + i + row]; n++; }
      out[base + i] = sum / n;
    }
  }
  return out;
}

function nearest(a, b, w, h, x, y) {
  let best = Infinity;
  const i = (y * w + x) * 3;
  for (let dy = -1; dy <= 1; dy++)
    for (let dx = -1; dx <= 1; dx++) {
      const yy = y + dy, xx = x + dx;
      if (yy < 0 || yy >= h || xx < 0 || xx >= w) continue;
      const j = (yy * w + xx) * 3;
      const d = Math.max(Math.abs(a[i] - b[j]), Math.abs(a[i + 1] - b[j + 1]), Math.abs(a[i + 2] - b[j + 2]));
      if (d < best) best = d;
    }
  return best;
}

export function score(reference, candidateRgb) {
  const { w, h } = reference;
  const a = blur(reference.rgb, w, h), b = blur(candidateRgb, w, h);
  let inked = 0, matched = 0;
  for (let y = 0; y < h; y++)
    for (let x = 0; x < w; x++) {
      const i = (y * w + x) * 3;
      if (255 - Math.min(a[i], a[i + 1], a[i + 2]) <= Ink && 255 - Math.min(b[i], b[i + 1], b[i + 2]) <= Ink) continue;
      inked++;
      if (nearest(a, b, w, h, x, y) <= Tolerance && nearest(b, a, w, h, x, y) <= Tolerance) matched++;
    }
  return inked ? matched / inked : 1;
}

function scoreFile(corpus, reference, svgFile) {
  const ref = readPpm(path.join(corpus, `${reference}.ppm`));
  if (!fs.existsSync(svgFile)) return 0;
  const { rgb } = render(fs.readFileSync(svgFile, 'utf8'), ref.w, ref.h);
  return score(ref, rgb);
}

function groupOf(name) {
  if (name.startsWith('plus-')) return 'emf+';
  if (name.startsWith('doc-')) return 'documents';
  if (name.startsWith('inkscape-')) return 'inkscape';
  return 'gdi-themes';
}

function cases(corpus) {
  return fs.readdirSync(corpus).filter(f => f.endsWith('.ppm') && !f.startsWith('damaged-')).map(f => f.slice(0, -4)).sort();
}

function check(corpus) {
  const names = cases(corpus);
  let passed = 0;
  const lines = [];
  for (const name of names) {
    const s = scoreFile(corpus, name, path.join(corpus, `${name}.svg`));
    if (s >= PassMark) passed++;
    lines.push(`${s >= PassMark ? 'pass' : 'FAIL'} ${s.toFixed(3)} ${name}`);
  }
  let damagedOk = true;
  for (const f of fs.readdirSync(corpus).filter(f => f.startsWith('damaged-') && f.endsWith('.svg'))) {
    const name = f.slice('damaged-'.length, -4);
    const s = scoreFile(corpus, name, path.join(corpus, f));
    const ok = s < PassMark;
    damagedOk &&= ok;
    lines.push(`${ok ? 'fails as it should' : 'PASSES BUT SHOULD NOT'} ${s.toFixed(3)} damaged ${name}`);
  }
  console.log(lines.join('\n'));
  const share = passed / names.length;
  console.log(`${passed} of ${names.length} pass (${(100 * share).toFixed(1)} %), pass mark ${PassMark}`);
  if (names.length === 0 || share < 0.95 || !damagedOk) process.exit(1);
}

// The converters people use: libemf2svg's command and Inkscape's EMF import. Inkscape converts
// a batch of files per start, each beside its copy, as starting it costs more than converting.
function convertWithPeers(corpus, names, work) {
  const out = {};
  for (const name of names) {
    out[name] = { emf2svg: path.join(work, `${name}.emf2svg.svg`), inkscape: path.join(work, `${name}.svg`) };
    try {
      execFileSync('emf2svg-conv', ['-p', '-i', path.join(corpus, `${name}.emf`), '-o', out[name].emf2svg], { stdio: 'ignore', timeout: 60000 });
    } catch { /* no output: an empty page */ }
    fs.copyFileSync(path.join(corpus, `${name}.emf`), path.join(work, `${name}.emf`));
  }
  for (let i = 0; i < names.length; i += 25) {
    const batch = names.slice(i, i + 25).map(n => `${n}.emf`);
    try {
      execFileSync('inkscape', ['--export-type=svg', ...batch], { cwd: work, stdio: 'ignore', timeout: 300000 });
    } catch { /* the files it did not write score as empty pages */ }
  }
  return out;
}
const peerNames = ['emf2svg', 'inkscape'];

// Scores ours and the peers on every file; `leaveOut(row, svgFiles)`, when given, names a reason
// to leave a scored file out of the summary.
function scoreWithPeers(corpus, names, groupOf, leaveOut = () => null) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'emfsvg-peers-'));
  const converted = convertWithPeers(corpus, names, work);
  const table = [];
  for (const name of names) {
    const files = { ours: path.join(corpus, `${name}.svg`), ...converted[name] };
    const row = { name, group: groupOf(name), ours: scoreFile(corpus, name, files.ours) };
    for (const peer of peerNames) row[peer] = scoreFile(corpus, name, files[peer]);
    const why = leaveOut(row, files);
    console.log(`${why ? 'left out' : row.ours >= PassMark ? 'pass' : 'FAIL'} ${name.padEnd(44)} ours=${row.ours.toFixed(3)} emf2svg=${row.emf2svg.toFixed(3)} inkscape=${row.inkscape.toFixed(3)}${why ? `: ${why}` : ''}`);
    if (!why) table.push(row);
  }
  fs.rmSync(work, { recursive: true, force: true });
  const summary = (rows, label) => {
    const mean = k => rows.reduce((s, r) => s + r[k], 0) / rows.length;
    const pass = k => rows.filter(r => r[k] >= PassMark).length;
    console.log(`${label.padEnd(12)} files=${rows.length} pass ours=${pass('ours')} emf2svg=${pass('emf2svg')} inkscape=${pass('inkscape')}` +
                ` mean ours=${mean('ours').toFixed(3)} emf2svg=${mean('emf2svg').toFixed(3)} inkscape=${mean('inkscape').toFixed(3)}`);
    for (const peer of peerNames)
      console.log(`bench emfsvg-fidelity-${label} ours=${mean('ours').toFixed(3)} peer=${peer}:${mean(peer).toFixed(3)} ratio=${(mean('ours') / Math.max(mean(peer), 1e-3)).toFixed(2)}`);
    return { share: pass('ours') / rows.length, ours: mean('ours'), peers: peerNames.map(mean) };
  };
  for (const group of [...new Set(table.map(r => r.group))]) summary(table.filter(r => r.group === group), group);
  return summary(table, 'all');
}

function comparePeers(corpus) {
  scoreWithPeers(corpus, cases(corpus), groupOf);
}

// A reference that shows nothing to judge: the platform's playback inked almost nothing (a
// blank page), or one colour other than white floods nearly all of it (a playback that failed
// into a filled frame). Such files are left out of the real-world score and listed.
function unusableReference(ref) {
  const { w, h, rgb } = ref;
  let inked = 0;
  const colours = new Map();
  for (let i = 0; i < w * h; i++) {
    const r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
    if (255 - Math.min(r, g, b) > Ink) inked++;
    const key = (r << 16) | (g << 8) | b;
    colours.set(key, (colours.get(key) || 0) + 1);
  }
  if (inked < 0.002 * w * h) return 'its playback is blank';
  const [top, count] = [...colours.entries()].reduce((a, b) => (b[1] > a[1] ? b : a));
  if (top !== 0xFFFFFF && count > 0.99 * w * h) return 'its playback is one flood of colour';
  return null;
}

// The playback is the odd one out when ours and both peers, three converters written apart,
// draw the file alike (each pair within the pass mark of the other) and all three differ from
// the playback: a platform fault (Wine's geometric-pen paths), not the converters'.
function outvoted(row, files) {
  const judges = ['ours', ...peerNames];
  if (judges.some(k => row[k] >= PassMark)) return null;
  const { w, h } = readPpm(files.ours.replace(/\.svg$/, '.ppm'));
  const pictures = judges.map(k => ({ w, h, rgb: fs.existsSync(files[k]) ? render(fs.readFileSync(files[k], 'utf8'), w, h).rgb : null }));
  if (pictures.some(p => !p.rgb)) return null;
  for (let i = 0; i < judges.length; i++)
    for (let j = i + 1; j < judges.length; j++)
      if (score(pictures[i], pictures[j].rgb) < PassMark) return null;
  return 'the three converters agree with each other, not with the playback';
}

// The real-world corpus, grouped by the program that wrote each file (the name's first word).
// Ours must pass RealWorldShare of the usable files and beat both peers' mean.
const RealWorldShare = 0.9;
function realWorld(corpus) {
  const names = [];
  for (const name of cases(corpus)) {
    const note = path.join(corpus, `${name}.untrusted`); // the corpus test's reason to doubt the playback
    const why = fs.existsSync(note) ? `its playback ${fs.readFileSync(note, 'utf8')} (not as Windows plays it)`
                                    : unusableReference(readPpm(path.join(corpus, `${name}.ppm`)));
    if (why) console.log(`left out ${name}: ${why}`);
    else names.push(name);
  }
  const all = scoreWithPeers(corpus, names, name => name.split('-')[0], outvoted);
  const beaten = all.peers.every(p => all.ours > p);
  console.log(`${(100 * all.share).toFixed(1)} % pass (goal ${100 * RealWorldShare} %), mean ${beaten ? 'above' : 'NOT above'} both peers`);
  if (names.length === 0 || all.share < RealWorldShare || !beaten) process.exit(1);
}

// Our SVG drawn by three renderers: resvg (in this process), librsvg (rsvg-convert) and
// Inkscape, each at the reference's size over white. Each pair is scored as a candidate against
// a reference; the SVG should not depend on one renderer's leniency, so every file's pairs must
// reach the pass mark on RenderersShare of the files.
const RenderersShare = 0.95;
function pixelsOfPng(png, w, h) {
  if (!fs.existsSync(png)) return null;
  const ppm = execFileSync('convert', [png, '-background', 'white', '-flatten', '-resize', `${w}x${h}!`, '-depth', '8', 'ppm:-'], { maxBuffer: 1 << 28 });
  const file = path.join(path.dirname(png), path.basename(png, '.png') + '.ppm');
  fs.writeFileSync(file, ppm);
  return readPpm(file).rgb;
}
function compareRenderers(dirs) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'emfsvg-renderers-'));
  const files = [];
  for (const dir of dirs)
    for (const f of fs.readdirSync(dir).filter(f => f.endsWith('.svg') && !f.startsWith('damaged-')))
      if (fs.existsSync(path.join(dir, f.replace(/\.svg$/, '.ppm')))) files.push({ dir, name: f.slice(0, -4), key: `${files.length}` });
  // Inkscape in batches, each file copied under a short name with its width.
  for (const f of files) {
    const { w } = readPpm(path.join(f.dir, `${f.name}.ppm`));
    f.w = w;
    fs.copyFileSync(path.join(f.dir, `${f.name}.svg`), path.join(work, `${f.key}.svg`));
  }
  for (let i = 0; i < files.length; i += 25) {
    const actions = files.slice(i, i + 25).map(f =>
      `file-open:${f.key}.svg;export-width:${f.w};export-background:white;export-background-opacity:1;` +
      `export-filename:${f.key}.png;export-do;file-close`).join(';');
    try {
      execFileSync('inkscape', [`--actions=${actions}`], { cwd: work, stdio: 'ignore', timeout: 300000 });
    } catch { /* a missing PNG counts as a disagreement */ }
  }
  let agreeing = 0;
  for (const f of files) {
    const ref = readPpm(path.join(f.dir, `${f.name}.ppm`));
    const svg = fs.readFileSync(path.join(f.dir, `${f.name}.svg`), 'utf8');
    const resvg = { w: ref.w, h: ref.h, rgb: render(svg, ref.w, ref.h).rgb };
    const scores = {};
    const compare = png => {
      try {
        const rgb = pixelsOfPng(png, ref.w, ref.h);
        return rgb ? score(resvg, rgb) : 0;
      } catch { return 0; }
    };
    try {
      execFileSync('rsvg-convert', ['-w', String(ref.w), '-h', String(ref.h), '-b', 'white', '-o', path.join(work, `${f.key}.rsvg.png`), path.join(work, `${f.key}.svg`)], { stdio: 'ignore', timeout: 60000 });
    } catch { /* no picture: a disagreement */ }
    scores.librsvg = compare(path.join(work, `${f.key}.rsvg.png`));
    scores.inkscape = compare(path.join(work, `${f.key}.png`));
    const ok = scores.librsvg >= PassMark && scores.inkscape >= PassMark;
    if (ok) agreeing++;
    console.log(`${ok ? 'alike' : 'DIFFER'} ${f.name.padEnd(44)} resvg~librsvg=${scores.librsvg.toFixed(3)} resvg~inkscape=${scores.inkscape.toFixed(3)}`);
  }
  fs.rmSync(work, { recursive: true, force: true });
  console.log(`${agreeing} of ${files.length} drawn alike by resvg, librsvg and Inkscape (goal ${100 * RenderersShare} %)`);
  if (files.length === 0 || agreeing < RenderersShare * files.length) process.exit(1);
}

const [mode, corpus, ...more] = process.argv.slice(2);
if (mode === '--check') check(corpus);
else if (mode === '--peers') comparePeers(corpus);
else if (mode === '--realworld') realWorld(corpus);
else if (mode === '--renderers') compareRenderers([corpus, ...more]);
else if (mode) { console.error('usage: score.mjs --check|--peers|--realworld CORPUS | --renderers DIR...'); process.exit(2); }
