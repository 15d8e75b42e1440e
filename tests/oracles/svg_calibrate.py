#!/usr/bin/env python3
"""Sets the pass mark of svg_similarity.py against renders that are known to be wrong: each corpus
file that uses gradients, clip paths or transforms is edited to lose that feature (gradient paints
become their first stop's colour, clip-path references go, transform attributes go), rendered by
resvg and scored against resvg's faithful render. Prints, per feature, how many of the damaged
renders a pass mark would still let through.

usage: svg_calibrate.py --work DIR [--list FILE]"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import svg_oracle  # noqa: E402
import svg_similarity  # noqa: E402


def first_stop_colours(text):
    colours = {}
    for m in re.finditer(r'<(?:\w+:)?(?:linear|radial)Gradient\b[^>]*\bid="([^"]+)"(.*?)</(?:\w+:)?(?:linear|radial)Gradient>', text, re.S):
        stop = re.search(r'stop-color[:=]\s*"?\s*(#[0-9a-fA-F]{3,6}|[a-z]+)', m.group(2))
        colours[m.group(1)] = stop.group(1) if stop else 'black'
    for m in re.finditer(r'<(?:\w+:)?(?:linear|radial)Gradient\b[^>]*\bid="([^"]+)"[^>]*href="#([^"]+)"', text):
        colours.setdefault(m.group(1), colours.get(m.group(2), 'black'))
    return colours


def damage(text, feature):
    if feature == 'gradient':
        colours = first_stop_colours(text)
        if not colours:
            return None
        out = re.sub(r'url\(\s*#([^)\s]+)\s*\)', lambda m: colours.get(m.group(1), m.group(0)), text)
    elif feature == 'clip':
        out = re.sub(r'\sclip-path="[^"]*"', '', text)
        out = re.sub(r'clip-path:\s*url\([^)]*\);?', '', out)
    else:
        out = re.sub(r'\s(transform|gradientTransform|patternTransform)="[^"]*"', '', text)
    return out if out != text else None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--work', required=True)
    ap.add_argument('--list', default=os.path.join(HERE, 'svg-corpus.txt'))
    ap.add_argument('--ours', required=True, help='ic-svg2png, for the control\'s sizes')
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    root = os.path.dirname(os.path.dirname(HERE))
    files = [l.strip() for l in open(args.list) if l.strip() and not l.startswith('#')]
    files = [f if os.path.isabs(f) else os.path.join(root, f) for f in files]
    jobs, cases = [], []
    tmp = tempfile.mkdtemp(dir=args.work)
    for i, f in enumerate(files):
        size = svg_oracle.measure(args.ours, f)
        if not size:
            continue
        text = open(f, encoding='utf-8', errors='replace').read()
        ref = os.path.join(tmp, f'{i}.ref.png')
        jobs.append((f, ref, size[0]))
        for feature in ('gradient', 'clip', 'transform'):
            damaged = damage(text, feature)
            if damaged is None:
                continue
            src = os.path.join(tmp, f'{i}.{feature}.svg')
            open(src, 'w', encoding='utf-8').write(damaged)
            jobs.append((src, os.path.join(tmp, f'{i}.{feature}.png'), size[0]))
            cases.append((feature, ref, os.path.join(tmp, f'{i}.{feature}.png'), f))
    svg_oracle.run_resvg(jobs)
    marks = (0.90, 0.93, 0.95, 0.97)
    by = {}
    for feature, ref, bad, f in cases:
        if not (os.path.exists(ref) and os.path.exists(bad)):
            continue
        s = svg_similarity.score(svg_similarity.load(bad), svg_similarity.load(ref))
        if s is None or s >= 0.999:
            continue  # the feature made no visible difference in this file
        by.setdefault(feature, []).append(s)
    for feature, scores in sorted(by.items()):
        through = ', '.join(f'{m}: {sum(1 for s in scores if s >= m)}' for m in marks)
        print(f'{feature}: {len(scores)} damaged renders that differ; still passing at {through}')


if __name__ == '__main__':
    main()
