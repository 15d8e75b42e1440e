// Times resvg's rendering of parsed documents: one job per line on standard input,
// "INPUT<TAB>WIDTH". The document is parsed (and the fonts loaded) once; render() is then
// repeated for at least MIN_MS. Prints "INPUT<TAB>renders per second" per job.
import { readFileSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { Resvg } from '@resvg/resvg-js';

const MIN_MS = Number(process.env.BENCH_MIN_MS || 200);
const lines = createInterface({ input: process.stdin });
for await (const line of lines) {
  if (!line.trim()) continue;
  const [input, width] = line.split('\t');
  try {
    const resvg = new Resvg(readFileSync(input), { fitTo: { mode: 'width', value: Number(width) } });
    resvg.render();
    let runs = 0;
    const start = process.hrtime.bigint();
    let elapsed = 0;
    while (runs < 3 || elapsed < MIN_MS) {
      resvg.render();
      ++runs;
      elapsed = Number(process.hrtime.bigint() - start) / 1e6;
    }
    console.log(`${input}\t${(runs * 1000) / elapsed}`);
  } catch (e) {
    console.log(`${input}\t0`);
  }
}
