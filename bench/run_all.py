#!/usr/bin/python3
"""Runs the benchmarks of <build>/bench and prints one summary table with the ratios to their references."""
import json
import os
import statistics
import subprocess
import sys
import time

build = sys.argv[1]
bench_dir = os.path.join(build, "bench")
here = os.path.dirname(os.path.abspath(__file__))
env = dict(os.environ, QT_QPA_PLATFORM="offscreen")


def run(args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, text=True, env=env, **kwargs).stdout


def run_google(name, min_time="0.3", repetitions=5):
    """Runs a Google Benchmark program; for each benchmark keeps the repetition with the least CPU time,
    the one least disturbed by whatever else the machine was doing."""
    out = run([os.path.join(bench_dir, name), "--benchmark_format=json", f"--benchmark_min_time={min_time}",
               f"--benchmark_repetitions={repetitions}"])
    best = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type", "iteration") != "iteration":
            continue
        key = b.get("run_name", b["name"]).split("/")[0]
        if key not in best or b["cpu_time"] < best[key]["cpu_time"]:
            best[key] = b
    return best


def seconds(b):
    # CPU time of the benchmark thread: the figures stay put while other work loads the machine.
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
    return b["cpu_time"] * scale


def us(s):
    return f"{s * 1e6:.2f} us"


def ms(s):
    return f"{s * 1e3:.1f} ms"


def startup_times(commands, environment, runs=25, warmup=3):
    """Median CPU time (user + system) and wall-clock time of each command's whole run, the
    commands taking turns so that a change in the machine's load hits all of them alike."""
    cpu = [[] for _ in commands]
    wall = [[] for _ in commands]
    for i in range(warmup + runs):
        for k, command in enumerate(commands):
            start = time.perf_counter()
            child = subprocess.Popen(command, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            _, status, usage = os.wait4(child.pid, 0)
            elapsed = time.perf_counter() - start
            if status != 0:
                sys.exit(f"{command[0]} failed with status {status}")
            if i >= warmup:
                cpu[k].append(usage.ru_utime + usage.ru_stime)
                wall[k].append(elapsed)
    return [(statistics.median(c), statistics.median(w)) for c, w in zip(cpu, wall)]


# (benchmark, ours, reference, reference figure, ratio, target, met); met None: no target.
rows = []
notes = []


def row(name, ours="", ref="", ref_figure="", ratio=None, target="", met=None):
    rows.append((name, ours, ref, ref_figure, ratio, target, met))


# 1. Cascade response against scipy.
cascade = run_google("bench_cascade")
chain = run([os.path.join(bench_dir, "bench_dump_chain")])
scipy_s = float(run(["/usr/bin/python3", os.path.join(here, "reference_sosfreqz.py")], input=chain))
fast = seconds(cascade["BM_CascadeFast"])
straight = seconds(cascade["BM_CascadeStraightforward"])
accuracy = cascade["BM_CascadeFastAccuracy"]["max_abs_diff_db"]
row("1 cascade response, 14 stages x 1000 points", us(fast), "scipy sosfreqz + 20log10|H|", us(scipy_s),
    scipy_s / fast, ">= 10x faster", scipy_s / fast >= 10)
row("  straightforward C++ loop (comparison)", us(straight), "scipy sosfreqz", us(scipy_s), scipy_s / straight)
row("  fast vs straightforward, max |diff|", f"{accuracy:.2g} dB", "", "", None, "<= 1e-9 dB", accuracy <= 1e-9)
# Time per stage-point evaluation of the fast cascade, the yardstick of benchmark 2.
cascade_per_eval = fast / (14 * 1000)

# 2.-4. Full refresh, edit to pixels, start-up.
window_size = None
if os.path.exists(os.path.join(bench_dir, "bench_plot")):
    plot = run_google("bench_plot")
    refresh = plot["BM_FullRefresh"]
    refresh_s = seconds(refresh)
    evals = refresh["stage_point_evaluations"]
    scaled = cascade_per_eval * evals
    allocations = refresh["allocations_per_refresh"]
    row("2 full refresh, 15 curves", us(refresh_s), f"bench 1 scaled to {int(evals)} evaluations", us(scaled),
        refresh_s / scaled, "<= 1.5x", refresh_s / scaled <= 1.5)
    row("  heap allocations per refresh", f"{allocations:.0f}", "", "", None, "0", allocations == 0)
    window_size = (plot["BM_EditToPixels"]["window_width"], plot["BM_EditToPixels"]["window_height"])
    if refresh["visible_curves"] != 15:
        notes.append(f"WARNING: the full refresh showed {refresh['visible_curves']:.0f} curves, not 15.")
    edit_s = seconds(plot["BM_EditToPixels"])
    bare_s = seconds(plot["BM_BareReplot"])
    row("3 edit to pixels (SUEQ gain, refresh, replot)", ms(edit_s), "bare QwtPlot replot, same curves", ms(bare_s),
        edit_s / bare_s, "<= 1.3x", edit_s / bare_s <= 1.3)
else:
    row("2 full refresh", "not built")
    row("3 edit to pixels", "not built")

program = os.path.join(build, "bin", "tamsu-quelmor")
minimal = os.path.join(bench_dir, "bench_minimal_window")
form = os.path.join(bench_dir, "bench_form_window")
if os.path.exists(program) and os.path.exists(minimal) and os.path.exists(form):
    # Each quits as soon as its window is shown; the reference window has the main window's size.
    size = [str(int(window_size[0])), str(int(window_size[1]))] if window_size else []
    (app_cpu, app_wall), (ref_cpu, ref_wall), (form_cpu, form_wall) = startup_times(
        [[program], [minimal] + size, [form]], dict(env, TAMSU_QUIT_WHEN_SHOWN="1"))
    row("4 start-up to shown main window (CPU)", ms(app_cpu), "bare QwtPlot window, same size", ms(ref_cpu),
        app_cpu / ref_cpu, "<= 1.5x", app_cpu / ref_cpu <= 1.5)
    row("  the same, wall clock", ms(app_wall), "bare QwtPlot window, same size", ms(ref_wall), app_wall / ref_wall)
    row("  the main window's form alone (diagnostic)", ms(form_cpu), "bare QwtPlot window, same size", ms(ref_cpu),
        form_cpu / ref_cpu)
else:
    row("4 start-up", "not built")

# 5. Design load.
design = run_google("bench_design")
sheet = seconds(design["BM_DesignStylesheet"])
reader = seconds(design["BM_DesignReader"])
writer = seconds(design["BM_DesignWriter"])
load = seconds(design["BM_DesignLoad"])
row("5 design load KX30: stylesheet+reader+writer", us(load))
row(f"  stylesheet ({sheet / (sheet + reader + writer) * 100:.0f}% of the three)", us(sheet))
row("  full project reader", us(reader))
row("  project writer (ElemModel::toXml)", us(writer))

# 6. Time on the bus, in simulated time.
bus = {}
for line in run([os.path.join(bench_dir, "bench_bus")]).splitlines():
    entry = json.loads(line)
    bus[entry["name"]] = entry
labels = {
    "push": "whole-design write (load)",
    "save": "save to amplifier",
    "save_new_part": "save to amplifier, new part",
    "pull": "pull from amplifier",
}
for key, label in labels.items():
    e = bus[key]
    ratio = e["duration_ns"] / e["floor_ns"]
    saving = key.startswith("save")
    row(f"6 bus: {label}", ms(e["duration_ns"] * 1e-9) + " sim", "floor: SMBus bytes + EEPROM cycles",
        ms(e["floor_ns"] * 1e-9), ratio, "<= 1.25x" if saving else "", (ratio <= 1.25) if saving else None)
notes.append("Time on the bus (built-in design, simulated bridge on its virtual clock: one HID report each way per "
             "1 ms USB frame, SMBus 100 kHz with 9 bit times a byte plus start and stop, EEPROM write cycle 5 ms "
             "per page write):")
notes.append(f"  {'operation':30} {'HID out':>8} {'HID in':>7} {'feature':>8} {'polls':>6} {'transfers':>10} "
             f"{'SMBus bytes':>12} {'refusals':>9} {'cycles':>7} {'duration':>11} {'floor':>11}")
for key, label in labels.items():
    e = bus[key]
    notes.append(f"  {label:30} {e['output_reports']:8} {e['input_reports']:7} {e['feature_reports']:8} "
                 f"{e['status_polls']:6} {e['transfers']:10} {e['smbus_bytes']:12} {e['address_refusals']:9} "
                 f"{e['eeprom_write_cycles']:7} {ms(e['duration_ns'] * 1e-9):>11} {ms(e['floor_ns'] * 1e-9):>11}")
# The verified save (reads what it writes over, writes the chunks that differ, reads back what it wrote)
# against the full save as it was (the stored design's check, all three blocks written whole, nothing read back).
verified_cases = [
    ("save_one_gain", "one stage's gain changed", 0.5),
    ("save_unchanged", "design unchanged", 0.25),
    ("save_erased", "new (erased) part", 1.25),
]
for key, label, target in verified_cases:
    ours = bus["verified_" + key]
    ref = bus["full_" + key]
    ratio = ours["duration_ns"] / ref["duration_ns"]
    row(f"6 bus: verified save, {label}", ms(ours["duration_ns"] * 1e-9) + " sim", "the full save, unverified",
        ms(ref["duration_ns"] * 1e-9), ratio, f"<= {target}x", ratio <= target and ours["ok"] and ref["ok"])
notes.append(f"  The verified save of an unchanged design is its reads at 100 kHz (9 bit times a byte) and the "
             f"parameter block: {ms(bus['verified_save_unchanged']['floor_ns'] * 1e-9)} of bus time, against "
             f"{ms(bus['full_save_unchanged']['duration_ns'] * 1e-9)} for the full save. A changed stage's gain "
             "changes every byte of the compressed design text after its first few, so all of its chunks are written "
             "and read back.")
# What no verified save can go below at the bus's 100 kHz: reading every byte of both ranges once.
read_once = bus["verified_save_unchanged"]["floor_ns"]
notes.append(f"  Floors at 100 kHz: an unchanged design must at least be read once, "
             f"{read_once / bus['full_save_unchanged']['duration_ns']:.2f}x of the full save (target 0.25x); a new "
             f"part must at least be written whole and read back once, "
             f"{(bus['full_save_erased']['duration_ns'] + read_once) / bus['full_save_erased']['duration_ns']:.2f}x "
             "(target 1.25x). Both targets need a faster bus than the 100 kHz every transfer uses today.")
if "usb_bound_ns" in bus["push"]:
    notes.append(f"  The whole-design write is bound by the USB round trips of its {bus['push']['transfers']} short "
                 f"frames: each needs its bus time rounded up to whole frames plus one frame for the status answer, "
                 f"{ms(bus['push']['usb_bound_ns'] * 1e-9)} in all.")

# 7. Untrusted documents up to the 8 MB input limit, each read (accepted or refused) in a process of its own.
hostile = os.path.join(bench_dir, "bench_hostile")
if os.path.exists(hostile):
    for case in run([hostile, "--list"]).split():
        start = time.perf_counter()
        child = subprocess.Popen([hostile, case], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        out = child.stdout.read().decode().split()
        _, status, usage = os.wait4(child.pid, 0)
        elapsed = time.perf_counter() - start
        if status != 0 or len(out) != 3:
            sys.exit(f"bench_hostile {case} failed with status {status}")
        peak_mb = usage.ru_maxrss / 1024.0
        within = elapsed <= 2.0 and peak_mb <= 256.0
        row(f"7 {case} ({int(out[2]) / 1e6:.1f} MB, {out[1]})", f"{elapsed:.2f} s",
            "peak resident memory", f"{peak_mb:.0f} MB", None, "<= 2 s, 256 MB", within)
else:
    row("7 untrusted documents", "not built")

# 8. Auto EQ: a ten-stage fit on a 2000-point measurement, and its quality on the constructed cases.
autoeq = os.path.join(bench_dir, "bench_autoeq")
if os.path.exists(autoeq):
    fits = run_google("bench_autoeq", min_time="0.5", repetitions=3)
    full = seconds(fits["BM_AutoEqFullRange"])
    sub = seconds(fits["BM_AutoEqSub"])
    plain = seconds(fits["BM_AutoEqBaseline"])
    row("8 Auto EQ, 10 stages, 2000-point measurement", ms(full), "plain greedy + one joint refinement", ms(plain),
        full / plain, "<= 300 ms CPU", full <= 0.3)
    row("  the sub (15-250 Hz, room modes, a deep null)", ms(sub), "", "", None, "<= 300 ms CPU", sub <= 0.3)
    quality = [json.loads(line) for line in run([os.path.join(bench_dir, "bench_autoeq_quality"), "--json"]).splitlines()]
    notes.append("Auto EQ on constructed measurements (RMS difference to the target over the range, dB; the baseline is "
                 "the plain greedy start with one joint refinement, rounded and held to the boost limit alike):")
    notes.append(f"  {'case':46} {'points':>6} {'before':>7} {'after':>7} {'baseline':>9} {'stages':>6} "
                 f"{'max boost':>9} {'cpu':>8}")
    for q in quality:
        notes.append(f"  {q['case']:46} {q['points']:6} {q['before_db']:7.2f} {q['after_db']:7.2f} "
                     f"{q['baseline_db']:9.2f} {q['stages']:6} {q['max_boost_db']:9.2f} {ms(q['cpu_s']):>8}")
        if q["after_db"] > q["baseline_db"] + 1e-9:
            notes.append(f"  WARNING: {q['case']}: worse than the baseline.")
        if q["correctable"] and q["after_db"] > 1.0:
            notes.append(f"  WARNING: {q['case']}: above 1 dB RMS after the fit.")
else:
    row("8 Auto EQ", "not built")

print()
print(f"{'benchmark':48} {'ours':>14}  {'reference':36} {'ref':>12} {'ratio':>8}  {'target':14} met")
for name, ours, ref, ref_figure, ratio, target, met in rows:
    ratio_text = f"{ratio:7.2f}x" if ratio is not None else ""
    met_text = "" if met is None else ("yes" if met else "NO")
    print(f"{name:48} {ours:>14}  {ref:36} {ref_figure:>12} {ratio_text:>8}  {target:14} {met_text}")
print()
for line in notes:
    print(line)
