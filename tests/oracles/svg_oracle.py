#!/usr/bin/env python3
"""Renders the SVG corpus with the control's renderer (ic-svg2png) and with resvg, scores each
pair (svg_similarity.py) and fails when fewer than 95 % of the files pass. With --rsvg, librsvg's
rsvg-convert is scored against resvg the same way, for comparison.

usage: svg_oracle.py --ours PATH/ic-svg2png --work DIR [--rsvg] [--areas] [--list FILE] [--verbose]
resvg's renderings are kept in DIR, keyed by file and size, so later runs render only ours.
Every renderer draws on white given as a background, drawn first (ic-svg2png --background), and
ours and librsvg's at the size resvg drew (drawn_size below).
--areas adds the pass counts per feature area (area() below), and with --rsvg each area's files
that librsvg passes and we fail.
"""
import argparse
import concurrent.futures
import hashlib
import os
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import svg_similarity  # noqa: E402

MAX_SIDE = 256
AREAS = ('filters', 'painting', 'masking', 'structure', 'text')


def area(path):
    """The feature area of a file: by the W3C suite's name prefix where it has one, else by the
    first feature it uses, text first (it is judged apart), then filters, masks and clips, and
    blending, markers or paint order; everything else is shapes, structure and paint servers."""
    name = os.path.basename(path)
    for prefix, a in (('filters-', 'filters'), ('filter-', 'filters'), ('masking-', 'masking'),
                      ('painting-', 'painting'), ('text-', 'text')):
        if name.startswith(prefix):
            return a
    data = open(path, 'rb').read()
    if b'<text' in data or b':text' in data:
        return 'text'
    if b'filter' in data:
        return 'filters'
    if b'<mask' in data or b'clip-path' in data or b'clipPath' in data:
        return 'masking'
    if b'blend-mode' in data or b'marker' in data or b'paint-order' in data:
        return 'painting'
    return 'structure'


def measure(ours, path):
    """The control's size for the document, scaled so that its longer side is at most MAX_SIDE."""
    out = subprocess.run([ours, '--size', path], capture_output=True, text=True)
    if out.returncode != 0:
        return None
    w, h = (int(v) for v in out.stdout.split())
    scale = min(1.0, MAX_SIDE / max(w, h, 1))
    return max(1, round(w * scale)), max(1, round(h * scale))


def key(path, size):
    st = os.stat(path)
    return hashlib.sha1(f'{path}|{st.st_size}|{st.st_mtime_ns}|{size}'.encode()).hexdigest()[:16]


def drawn_size(ref_png, size):
    """The size to render at beside resvg's reference: resvg is given the width and keeps the
    document's aspect ratio, rounding the height its own way, so where its height is a pixel or two
    off the measured one, its own; otherwise the measured size, and a real size fault shows."""
    try:
        with open(ref_png, 'rb') as png:
            head = png.read(24)
    except OSError:
        return size
    if len(head) < 24 or head[12:16] != b'IHDR':
        return size
    w, h = struct.unpack('>II', head[16:24])
    return (w, h) if w == size[0] and abs(h - size[1]) <= 2 else size


def run_resvg(jobs):
    """Renders the jobs in one node process; when resvg aborts on a file, that file has no
    reference and the process starts again behind it."""
    results = {}
    while jobs:
        text = ''.join(f'{src}\t{dst}\t{w}\n' for src, dst, w in jobs)
        out = subprocess.run(['node', os.path.join(HERE, 'resvg_render.mjs')], input=text, capture_output=True,
                             text=True, cwd=HERE)
        for line in out.stdout.splitlines():
            dst, _, status = line.partition('\t')
            results[dst] = status
        done = sum(1 for _, dst, _ in jobs if dst in results)
        if out.returncode == 0:
            break
        if done < len(jobs):
            results[jobs[done][1]] = 'resvg aborted'
        jobs = jobs[done + 1:]
    return results


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--ours', required=True)
    ap.add_argument('--work', required=True)
    ap.add_argument('--list', default=os.path.join(HERE, 'svg-corpus.txt'))
    ap.add_argument('--rsvg', action='store_true')
    ap.add_argument('--verbose', action='store_true')
    ap.add_argument('--areas', action='store_true')
    args = ap.parse_args()
    args.work = os.path.abspath(args.work)  # resvg runs in this script's folder
    os.makedirs(args.work, exist_ok=True)
    root = os.path.dirname(os.path.dirname(HERE))
    files = []
    for line in open(args.list):
        line = line.strip()
        if line and not line.startswith('#'):
            files.append(line if os.path.isabs(line) else os.path.join(root, line))
    missing = [f for f in files if not os.path.exists(f)]
    if missing:
        print(f'svg-oracle: {len(missing)} corpus files missing (run scripts/setup), first: {missing[0]}')
        return 1

    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        sizes = list(pool.map(lambda f: measure(args.ours, f), files))
    entries = []
    for f, size in zip(files, sizes):
        if size is None:
            entries.append((f, None, None))
            continue
        k = key(f, size)
        entries.append((f, size, k))

    # resvg references: only the ones not rendered before.
    jobs = []
    for f, size, k in entries:
        if size and not os.path.exists(os.path.join(args.work, k + '.resvg.png')):
            jobs.append((f, os.path.join(args.work, k + '.resvg.png'), size[0]))
    run_resvg(jobs)

    def render(entry):
        f, size, k = entry
        if size is None:
            return None
        size = drawn_size(os.path.join(args.work, k + '.resvg.png'), size)
        ours_png = os.path.join(args.work, k + '.ours.png')
        # On white as resvg's background is given: drawn first, under the document, where its
        # blend modes see it.
        r = subprocess.run([args.ours, '--background', 'FFFFFF', f, ours_png, str(size[0]), str(size[1])],
                           capture_output=True)
        if r.returncode != 0:
            return None
        if args.rsvg:
            rsvg_png = os.path.join(args.work, key(f, size) + '.rsvg.png')
            if not os.path.exists(rsvg_png):
                subprocess.run(['rsvg-convert', '-b', 'white', '-w', str(size[0]), '-h', str(size[1]), '-o', rsvg_png, f],
                               capture_output=True)
        return ours_png

    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        ours = list(pool.map(render, entries))

    def judge(i):
        f, size, k = entries[i]
        ref_png = os.path.join(args.work, k + '.resvg.png') if k else None
        if not ref_png or not os.path.exists(ref_png):
            return f, None, None, 'no resvg reference'
        ref = svg_similarity.load(ref_png)
        s = svg_similarity.score(svg_similarity.load(ours[i]), ref) if ours[i] else 0.0
        r = None
        if args.rsvg:
            rsvg_png = os.path.join(args.work, key(f, drawn_size(ref_png, size)) + '.rsvg.png')
            r = svg_similarity.score(svg_similarity.load(rsvg_png), ref) if os.path.exists(rsvg_png) else 0.0
        return f, s, r, ''

    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        results = list(pool.map(judge, range(len(entries))))

    judged = [r for r in results if r[3] == '']
    passed = sum(1 for r in judged if r[1] is not None and r[1] >= svg_similarity.PASS)
    rsvg_passed = sum(1 for r in judged if r[2] is not None and r[2] >= svg_similarity.PASS)
    for f, s, r, note in results:
        ok = s is not None and s >= svg_similarity.PASS
        if args.verbose or not ok:
            extra = f' rsvg={r:.3f}' if r is not None else ''
            print(f'{"pass" if ok else "FAIL"} {s if s is None else round(s, 3)}{extra} {f} {note}')
    skipped = len(results) - len(judged)
    rate = passed / max(1, len(judged))
    line = f'svg-oracle: ours {passed}/{len(judged)} pass ({rate:.1%})'
    if args.rsvg:
        line += f', rsvg-convert {rsvg_passed}/{len(judged)} ({rsvg_passed / max(1, len(judged)):.1%})'
    if skipped:
        line += f', {skipped} without a resvg reference'
    print(line)
    if args.areas:
        print(f'{"area":10} {"files":>5} {"ours":>5}' + (f' {"rsvg":>5}  rsvg passes, ours fails' if args.rsvg else ''))
        for a in AREAS:
            rows = [r for r in judged if area(r[0]) == a]
            ok = sum(1 for r in rows if r[1] is not None and r[1] >= svg_similarity.PASS)
            rok = sum(1 for r in rows if r[2] is not None and r[2] >= svg_similarity.PASS)
            lost = sum(1 for r in rows if r[2] is not None and r[2] >= svg_similarity.PASS and
                       not (r[1] is not None and r[1] >= svg_similarity.PASS))
            print(f'{a:10} {len(rows):5} {ok:5}' + (f' {rok:5}  {lost}' if args.rsvg else ''))
    return 0 if rate >= 0.95 and judged else 1


if __name__ == '__main__':
    sys.exit(main())
