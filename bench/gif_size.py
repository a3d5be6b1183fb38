#!/usr/bin/env python3
"""The size, CPU time and peak memory of v10 fly's GIF of the README's
flight, against gifsicle -O3 of the same GIF (when gifsicle is installed),
at the window's size (--scale 2 --aspect) and at the screen's own; with
--long also of a ten-minute flight turning over the city at the window's
size (its memory must not grow with its frames).
  bench/gif_size.py BUILD_DIR OUT.json [--long]"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def timed(args):
    """CPU seconds (user + system) and peak resident kB of one run (the
    latter through /usr/bin/time: a child forked from Python starts with
    Python's own pages counted)."""
    with tempfile.NamedTemporaryFile('r') as peak:
        wrapped = ['/usr/bin/time', '-f', '%M', '-o', peak.name, *args] if os.access('/usr/bin/time', os.X_OK) else args
        child = subprocess.Popen(wrapped, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        if os.waitstatus_to_exitcode(status) != 0:
            raise subprocess.CalledProcessError(os.waitstatus_to_exitcode(status), args)
        text = peak.read().strip()
    return usage.ru_utime + usage.ru_stime, int(text) if text.isdigit() else None


def long_flight(path):
    """Ten minutes at 70 passes a second, turning right while flying on."""
    with open(path, 'w') as f:
        f.write('13 0 0\n' + '- 24 -40\n' * (70 * 600))


def main():
    args = sys.argv[1:]
    long = '--long' in args
    args = [a for a in args if a != '--long']
    if len(args) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    v10 = os.path.join(os.path.abspath(args[0]), 'tools', 'v10')
    gifsicle = shutil.which('gifsicle')
    folder = tempfile.mkdtemp(prefix='skyroam-gif-')
    flight = os.path.join(ROOT, 'docs', 'flight.replay')
    window = ['--scale', '2', '--aspect']
    cases = [('320x200', flight, [], 3), ('640x480', flight, window, 3)]
    if long:
        long_flight(os.path.join(folder, 'long.replay'))
        cases.append(('640x480, 10 min turning', os.path.join(folder, 'long.replay'), window, 1))
    results = []
    try:
        for name, replay, extra, runs in cases:
            gif = os.path.join(folder, 'out.gif')
            command = [v10, 'fly', os.path.join(ROOT, 'data', 'city.v10'), replay, *extra, '-o', gif]
            measured = [timed(command) for _ in range(runs)]
            row = {'size': name, 'bytes': os.path.getsize(gif), 'cpu_s': round(min(m[0] for m in measured), 3),
                   'peak_rss_kb': max((m[1] for m in measured if m[1]), default=None)}
            if gifsicle and runs > 1:
                optimised = os.path.join(folder, 'out-O3.gif')
                row['gifsicle_cpu_s'] = round(timed([gifsicle, '-O3', gif, '-o', optimised])[0], 3)
                row['gifsicle_O3_bytes'] = os.path.getsize(optimised)
                row['ratio'] = round(row['bytes'] / row['gifsicle_O3_bytes'], 4)
            results.append(row)
            print('  '.join(f'{k} {v}' for k, v in row.items()))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    with open(args[1], 'w') as f:
        json.dump(results, f, indent=2)
        f.write('\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
