#!/usr/bin/python3
"""Runs the benchmarks of build-bench/bench and prints one summary table."""
import json
import os
import subprocess
import sys

build = sys.argv[1]
bench_dir = os.path.join(build, "bench")
here = os.path.dirname(os.path.abspath(__file__))


def run_google(name):
    out = subprocess.run([os.path.join(bench_dir, name), "--benchmark_format=json",
                          "--benchmark_min_time=0.5"], check=True, capture_output=True, text=True).stdout
    return {b["name"].split("/")[0]: b for b in json.loads(out)["benchmarks"]}


def seconds(b):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
    return b["real_time"] * scale


rows = []
cascade = run_google("bench_cascade")
chain = subprocess.run([os.path.join(bench_dir, "bench_dump_chain")], check=True, capture_output=True, text=True).stdout
scipy_s = float(subprocess.run(["/usr/bin/python3", os.path.join(here, "reference_sosfreqz.py")], input=chain,
                               check=True, capture_output=True, text=True).stdout)
fast = seconds(cascade["BM_CascadeFast"])
straight = seconds(cascade["BM_CascadeStraightforward"])
accuracy = cascade["BM_CascadeFastAccuracy"]["max_abs_diff_db"]
rows.append(("cascade response, 14 stages x 1000 points", fast, "scipy sosfreqz + 20log10|H|", scipy_s,
             scipy_s / fast, ">= 10x", scipy_s / fast >= 10))
rows.append(("  straightforward C++ loop (for comparison)", straight, "scipy sosfreqz", scipy_s, scipy_s / straight,
             "", None))
rows.append(("  fast vs straightforward, max |diff| dB", accuracy, "", 0, 0, "<= 1e-9", accuracy <= 1e-9))

print()
print(f"{'benchmark':46} {'ours':>12} {'reference':>30} {'ref time':>12} {'ratio':>8}  target   met")
for name, ours, ref, ref_s, ratio, target, met in rows:
    ours_text = f"{ours * 1e6:10.2f}us" if ref else f"{ours:12.3g}"
    ref_text = f"{ref_s * 1e6:10.2f}us" if ref_s else ""
    ratio_text = f"{ratio:7.1f}x" if ratio else ""
    met_text = "" if met is None else ("yes" if met else "NO")
    print(f"{name:46} {ours_text:>12} {ref:>30} {ref_text:>12} {ratio_text:>8}  {target:7}  {met_text}")
