#!/usr/bin/env python3
"""The CPU each host takes, per state, as a percent of one core over a
while: the text prompt waiting, flying with the camera still, and turning.
The window runs under Xvfb beside an SDL2 program that presents a 320x200
frame at 70 Hz (nearest, the renderer's two-step sharp scaling, and the
whole multiples on the CPU with one linear step by the renderer, and
nearest by SDL's software renderer into the window's memory), and the
X server's own CPU over each while is given beside it (window_xvfb); the
terminal runs in tmux (24-bit and 256 colours), where the anchor is nothing.
The page's states are measured by bench/web/run.mjs.
  bench/host_cpu.py BUILD_DIR OUT.json [SECONDS]
Keys reach the window through xdotool; without Xvfb, xdotool or tmux that
host is left out."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TICKS = os.sysconf('SC_CLK_TCK')


def tree_ticks(root):
    """CPU ticks used so far by a process and everything it started."""
    parent, ticks = {}, {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open(f'/proc/{entry}/stat') as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rfind(')') + 2:].split()
        parent[int(entry)] = int(fields[1])
        ticks[int(entry)] = int(fields[11]) + int(fields[12])
    total = 0
    for pid, t in ticks.items():
        p = pid
        while p > 1:
            if p == root:
                total += t
                break
            p = parent.get(p, 0)
    return total


def cpu_percent(pid, seconds, server=None, state=None):
    """pid's CPU over seconds; with server (the X server's pid), the
    server's CPU over the same while goes into server[state]."""
    before, start = tree_ticks(pid), time.monotonic()
    server_before = tree_ticks(server['pid']) if server else 0
    time.sleep(seconds)
    elapsed = time.monotonic() - start
    if server:
        server[state] = round(100 * (tree_ticks(server['pid']) - server_before) / TICKS / elapsed, 2)
    return round(100 * (tree_ticks(pid) - before) / TICKS / elapsed, 2)


def run(*args, **kw):
    return subprocess.run(args, check=False, capture_output=True, text=True, **kw)


def window_states(build, seconds, folder, server, display):
    env = dict(os.environ, DISPLAY=display, SKYROAM_HOST='window')
    env.pop('WAYLAND_DISPLAY', None)
    results = {}
    anchor = os.path.join(build, 'bench', 'skyroam_sdl_anchor')
    # The last: nearest by SDL's software renderer straight into the
    # window's memory, the way the window draws where OpenGL is drawn on
    # the CPU (as under Xvfb).
    software = dict(env, SDL_RENDER_DRIVER='software', SDL_FRAMEBUFFER_ACCELERATION='0')
    for name, scaling, anchor_env in (('nearest', 'nearest', env), ('sharp', 'sharp', env), ('onepass', 'onepass', env),
                                      ('nearest_software', 'nearest', software)):
        p = subprocess.Popen([anchor, scaling, str(seconds + 3)], env=anchor_env)
        time.sleep(2)
        results[f'anchor_{name}'] = cpu_percent(p.pid, seconds, server, f'anchor_{name}')
        p.wait()
    # The prompt, then the help screen left with a key, then a flight.
    p = subprocess.Popen([os.path.join(build, 'skyroam'), 'city.v10'], env=env, cwd=folder,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(2)
        window = run('xdotool', 'search', '--sync', '--name', 'SKYROAM', env=env).stdout.split()
        if not window:
            return {'error': 'no window found'}
        w = window[0]
        run('xdotool', 'windowfocus', '--sync', w, env=env)
        results['help_screen_idle'] = cpu_percent(p.pid, seconds, server, 'help_screen_idle')
        run('xdotool', 'windowfocus', '--sync', w, env=env)
        time.sleep(0.5)
        run('xdotool', 'key', 'space', env=env)
        time.sleep(2)
        results['still_camera'] = cpu_percent(p.pid, seconds, server, 'still_camera')
        # A click captures the mouse; a motion to the right sets a turning rate.
        run('xdotool', 'mousemove', '--window', w, '400', '300', 'click', '1', env=env)
        time.sleep(0.5)
        for _ in range(5):
            run('xdotool', 'mousemove_relative', '--', '8', '0', env=env)
        time.sleep(1)
        results['turning'] = cpu_percent(p.pid, seconds, server, 'turning')
    finally:
        p.kill()
        p.wait()
    q = subprocess.Popen([os.path.join(build, 'skyroam')], env=env, cwd=folder,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(2)
        results['prompt_idle'] = cpu_percent(q.pid, seconds, server, 'prompt_idle')
    finally:
        q.kill()
        q.wait()
    return results


def terminal_states(build, seconds, folder, colours):
    session = f'skyroam-bench-{os.getpid()}'
    socket = f'skyroam-bench-{os.getpid()}-{colours}'
    tmux = ['tmux', '-L', socket]
    # env takes its -u options before the settings.
    env_words = ['env', '-u', 'DISPLAY', '-u', 'WAYLAND_DISPLAY', '-u', 'COLORTERM', 'SKYROAM_HOST=terminal',
                 'TERM=xterm-256color']
    if colours == '24-bit':
        env_words.append('COLORTERM=truecolor')
    command = ' '.join(env_words + [os.path.join(build, 'skyroam')])
    run(*tmux, 'new-session', '-d', '-s', session, '-x', '160', '-y', '50', '-c', folder, command)
    results = {}
    try:
        time.sleep(2)
        pane = run(*tmux, 'list-panes', '-t', session, '-F', '#{pane_pid}').stdout.split()
        if not pane:
            return {'error': 'tmux did not start'}
        pid = int(pane[0])
        results['prompt_idle'] = cpu_percent(pid, seconds)
        run(*tmux, 'send-keys', '-t', session, 'city.v10', 'Enter')
        time.sleep(2)
        run(*tmux, 'send-keys', '-t', session, 'Space')
        time.sleep(2)
        results['still_camera'] = cpu_percent(pid, seconds)
        run(*tmux, 'send-keys', '-t', session, 'Right')
        time.sleep(1)
        results['turning'] = cpu_percent(pid, seconds)
    finally:
        run(*tmux, 'kill-server')
    return results


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    build, out = os.path.abspath(sys.argv[1]), sys.argv[2]
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 10
    folder = tempfile.mkdtemp(prefix='skyroam-host-cpu-')
    shutil.copy(os.path.join(ROOT, 'data', 'city.v10'), folder)
    results = {'seconds': seconds}
    try:
        if shutil.which('Xvfb') and shutil.which('xdotool'):
            # A display of its own: Xvfb picks a free number and says which.
            read_end, write_end = os.pipe()
            xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write_end), '-screen', '0', '1280x1024x24',
                                     '-nolisten', 'tcp'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    pass_fds=(write_end,))
            os.close(write_end)
            with os.fdopen(read_end) as said:
                display = ':' + said.readline().strip()
            try:
                time.sleep(1)
                server = {'pid': xvfb.pid}
                results['window'] = window_states(build, seconds, folder, server, display)
                del server['pid']
                results['window_xvfb'] = server
            finally:
                xvfb.terminate()
                xvfb.wait()
        if shutil.which('tmux'):
            for colours in ('24-bit', '256'):
                results[f'terminal_{colours}'] = terminal_states(build, seconds, folder, colours)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    with open(out, 'w') as f:
        json.dump(results, f, indent=2)
        f.write('\n')
    for host, states in results.items():
        if isinstance(states, dict):
            print(f'{host:14s} ' + '  '.join(f'{k} {v}' for k, v in states.items()))
    return 0


if __name__ == '__main__':
    sys.exit(main())
