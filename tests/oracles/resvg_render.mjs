// Renders SVG files with resvg into PNGs over white: one job per line on standard input,
// "INPUT<TAB>OUTPUT<TAB>WIDTH". Prints one line per job: OUTPUT and "ok" or the error.
import { readFileSync, writeFileSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { execFileSync } from 'node:child_process';
import { Resvg } from '@resvg/resvg-js';

// The generic families as fontconfig resolves them, as the control's native glyph source does.
const generic = (name) => {
  try {
    return execFileSync('fc-match', ['-f', '%{family[0]}', name], { encoding: 'utf8' }).trim();
  } catch {
    return undefined;
  }
};
const font = {
  loadSystemFonts: true,
  defaultFontFamily: generic('sans-serif'),
  sansSerifFamily: generic('sans-serif'),
  serifFamily: generic('serif'),
  monospaceFamily: generic('monospace'),
};

const lines = createInterface({ input: process.stdin });
for await (const line of lines) {
  if (!line.trim()) continue;
  const [input, output, width] = line.split('\t');
  try {
    const resvg = new Resvg(readFileSync(input), {
      fitTo: { mode: 'width', value: Number(width) },
      background: 'white',
      font,
    });
    writeFileSync(output, resvg.render().asPng());
    console.log(`${output}\tok`);
  } catch (e) {
    console.log(`${output}\t${String(e.message || e).replace(/\s+/g, ' ')}`);
  }
}
