// node render-svg.mjs IN.svg OUT.png: renders an SVG with resvg (the npm package that
// scripts/setup installs in tests/oracles), over white, with the free fonts that stand in for
// the Windows core fonts.
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../../tests/oracles/package.json'));
const { Resvg } = require('@resvg/resvg-js');
const [input, output] = process.argv.slice(2);
if (!input || !output) {
  console.error('usage: render-svg.mjs IN.svg OUT.png');
  process.exit(2);
}
const png = new Resvg(fs.readFileSync(input, 'utf8'), {
  background: 'rgba(255,255,255,1)',
  font: { loadSystemFonts: true, defaultFontFamily: 'Liberation Sans', serifFamily: 'Liberation Serif', monospaceFamily: 'Liberation Mono' },
}).render().asPng();
fs.writeFileSync(output, png);
