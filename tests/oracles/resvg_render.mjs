// Renders SVG files with resvg into PNGs over white: one job per line on standard input,
// "INPUT<TAB>OUTPUT<TAB>WIDTH". Prints one line per job: OUTPUT and "ok" or the error.
import { readFileSync, writeFileSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { Resvg } from '@resvg/resvg-js';

const lines = createInterface({ input: process.stdin });
for await (const line of lines) {
  if (!line.trim()) continue;
  const [input, output, width] = line.split('\t');
  try {
    const resvg = new Resvg(readFileSync(input), {
      fitTo: { mode: 'width', value: Number(width) },
      background: 'white',
      font: { loadSystemFonts: true, defaultFontFamily: 'DejaVu Sans' },
    });
    writeFileSync(output, resvg.render().asPng());
    console.log(`${output}\tok`);
  } catch (e) {
    console.log(`${output}\t${String(e.message || e).replace(/\s+/g, ' ')}`);
  }
}
