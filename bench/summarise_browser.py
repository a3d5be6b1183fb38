#!/usr/bin/env python3
"""The browser's figures beside the native plain build's: a table and a file.

Usage: summarise_browser.py NATIVE.jsonl BROWSER.json RESULTS.json
"""
import json
import sys


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    with open(sys.argv[1]) as f:
        native = {r["scene"]: r for r in map(json.loads, filter(str.strip, f))}
    with open(sys.argv[2]) as f:
        browser = json.load(f)
    rows = []
    for r in browser["frames"]:
        n = native[r["scene"]]
        rows.append({
            "scene": r["scene"],
            "native_plain_us": round(n["frame_ns"] / 1000, 1),
            "browser_us": round(r["frame_ns"] / 1000, 1),
            "x_native": round(r["frame_ns"] / n["frame_ns"], 2),
        })
    page = browser["page"]
    with open(sys.argv[3], "w") as f:
        json.dump({"browser": browser["browser"], "frames": rows, "page": page}, f, indent=2)
        f.write("\n")
    print(f"render_frame per frame, median of repetitions over the path ({browser['browser']}):")
    print("| scene | native plain, no AVX2, µs | browser µs | × native |")
    print("|---|---:|---:|---:|")
    for r in rows:
        print(f"| {r['scene']} | {r['native_plain_us']} | {r['browser_us']} | {r['x_native']} |")
    print(f"The page flying at {page['passes_per_second']:.2f} passes a second ({page['viewport']}): "
          f"{page['cpu_percent_of_one_core']:.1f} % of one core for all of Chromium, "
          f"{page['script_and_wasm_percent']:.1f} % in the page's script and WebAssembly; "
          f"a bare canvas changed at every refresh ({page['bare_canvas_refreshes_per_second']:.0f}/s): "
          f"{page['bare_canvas_cpu_percent']:.1f} %, {page['bare_canvas_script_percent']:.1f} % in script.")
    if "still_camera_cpu_percent" in page:
        print(f"The page with the camera still: {page['still_camera_cpu_percent']:.1f} % "
              f"({page['still_camera_uploads_per_second']:.1f} pictures drawn a second); at the prompt: "
              f"{page['prompt_cpu_percent']:.1f} %; a bare page drawn once: {page['bare_page_once_cpu_percent']:.1f} %.")
    if "bare_page_blinking_cpu_percent" in page:
        print(f"A bare page drawn once whose cursor blinks ({page['bare_page_blinks_per_second']:.1f} changes a second), "
              f"the floor of the prompt: {page['bare_page_blinking_cpu_percent']:.1f} %.")


if __name__ == "__main__":
    main()
