#!/usr/bin/env python3
"""Turns the benchmark's JSON output into a results file and a table.

Usage: summarise.py PINNED.json THREADS.json RESULTS.json
"""
import json
import platform
import subprocess
import sys

STAGES = ["transform_vertices", "rotate_normals", "outline_polygons", "order_visible",
          "paint", "present"]


def load(path):
    with open(path) as f:
        data = json.load(f)
    runs = {}
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            sys.exit(f"summarise.py: {b['name']}: {b.get('error_message', 'failed')}")
        runs[b["run_name"].split("/iterations:")[0]] = b
    return data["context"], runs


def scene_name(file_name):
    return "city" if file_name == "city.v10" else file_name


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown CPU"


def compiler():
    try:
        return subprocess.run(["c++", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    except (OSError, IndexError):
        return "unknown compiler"


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    context, pinned = load(sys.argv[1])
    _, threads = load(sys.argv[2])
    floor_ns = pinned["floor"]["median_ns"]
    results = []
    for name, run in pinned.items():
        if not name.startswith("frame/"):
            continue
        file_name = name[len("frame/"):]
        ns = run["median_ns"]
        peer = pinned[f"peer/{file_name}"]
        peer_threads = threads.get(f"peer_threads/{file_name}")
        results.append({
            "scene": scene_name(file_name),
            "polygons": int(run["polygons"]),
            "visible": round(run["visible"], 1),
            "spans": round(run["spans"], 1),
            "pixels": round(run["pixels"]),
            "ns_per_frame": round(ns),
            "floor_ns": round(floor_ns),
            "x_floor": round(ns / floor_ns, 2),
            "peer_ns": round(peer["median_ns"]),
            "x_peer": round(peer["median_ns"] / ns, 1),
            "peer_threads_ns": round(peer_threads["median_ns"]) if peer_threads else None,
            "peer_agreement": round(peer["agreement"], 4),
            "stages": {s: round(pinned[f"stage/{file_name}/{s}"]["mean_ns"]) for s in STAGES},
        })
    with open(sys.argv[3], "w") as f:
        json.dump(results, f, indent=2)
        f.write("\n")

    print(f"{cpu_model()}, {context.get('num_cpus')} cores at {context.get('mhz_per_cpu')} MHz, one pinned core; "
          f"{compiler()}")
    print(f"floor (clear + copy of 64000 bytes): {floor_ns / 1000:.2f} us")
    print()
    print(f"| scene | polygons | visible | spans | pixels | frame us | x floor | peer us | x peer | peer threads us |")
    print(f"|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for r in results:
        threads_us = f"{r['peer_threads_ns'] / 1000:.0f}" if r["peer_threads_ns"] else "-"
        print(f"| {r['scene']} | {r['polygons']} | {r['visible']:.0f} | {r['spans']:.0f} | {r['pixels']} "
              f"| {r['ns_per_frame'] / 1000:.1f} | {r['x_floor']:.1f} | {r['peer_ns'] / 1000:.0f} "
              f"| {r['x_peer']:.0f} | {threads_us} |")
    print()
    print("| stage us | " + " | ".join(r["scene"] for r in results) + " |")
    print("|---|" + "---:|" * len(results))
    for s in STAGES:
        print(f"| {s} | " + " | ".join(f"{r['stages'][s] / 1000:.2f}" for r in results) + " |")


if __name__ == "__main__":
    main()
