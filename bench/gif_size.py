#!/usr/bin/env python3
"""The size and time of v10 fly's GIF of the README's flight, against
gifsicle -O3 of the same GIF (when gifsicle is installed), at the window's
size (--scale 2 --aspect) and at the screen's own.
  bench/gif_size.py BUILD_DIR OUT.json"""
import json
import os
import resource
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def child_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def timed(args):
    before = child_cpu()
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return child_cpu() - before


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    v10 = os.path.join(os.path.abspath(sys.argv[1]), 'tools', 'v10')
    gifsicle = shutil.which('gifsicle')
    folder = tempfile.mkdtemp(prefix='skyroam-gif-')
    results = []
    try:
        for name, extra in (('320x200', []), ('640x480', ['--scale', '2', '--aspect'])):
            gif = os.path.join(folder, f'{name}.gif')
            args = [v10, 'fly', os.path.join(ROOT, 'data', 'city.v10'), os.path.join(ROOT, 'docs', 'flight.replay'),
                    *extra, '-o', gif]
            seconds = min(timed(args) for _ in range(3))
            row = {'size': name, 'bytes': os.path.getsize(gif), 'cpu_s': round(seconds, 3)}
            if gifsicle:
                optimised = os.path.join(folder, f'{name}-O3.gif')
                row['gifsicle_cpu_s'] = round(timed([gifsicle, '-O3', gif, '-o', optimised]), 3)
                row['gifsicle_O3_bytes'] = os.path.getsize(optimised)
                row['ratio'] = round(row['bytes'] / row['gifsicle_O3_bytes'], 4)
            results.append(row)
            print('  '.join(f'{k} {v}' for k, v in row.items()))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    with open(sys.argv[2], 'w') as f:
        json.dump(results, f, indent=2)
        f.write('\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
