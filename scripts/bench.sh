#!/usr/bin/env bash
# Builds the benchmarks in Release and prints every figure with its ratio to the
# baseline measured beside it in the same run. Each ratio is the median of the ratios
# of the single repetitions (engine and baseline timed side by side in each), never a
# ratio of medians taken separately. A benchmark that fails prints the error that
# stopped it, and the others still run. Each benchmark runs in per-user and runtime
# folders of its own, so a copy of the program running meanwhile does not disturb it.
# The machine's load (/proc/loadavg) as each family starts is printed with its figures.
# The "window" family is the game binary as a player runs it (scripts/bench_window.py):
# idle CPU headless and, at full screens of 1024x768, 1920x1080, 1280x1024 and 2560x1440
# (Xvfb), at the main menu, the level select and a paused level, with level 1's CPU and
# frame time while units walk; resident memory headless and at 1024x768. The "real_levels" family
# plays every shipped level through the game (bench_real_levels) and prints each level's
# frame times; BENCH_REAL_LEVELS passes it options (--levels 1-1,2-5 --sizes window,full
# --modes scripted,built).
# On a machine others share, BENCH_REALTIME=1 runs every program at round-robin
# real-time priority (chrt -r, as root): the threads of the program measured then take
# a core as they wake instead of waiting behind the other jobs, so its wall times come
# close to a quiet machine's (memory and caches are still shared). The load line says so.
# Usage: scripts/bench.sh [build folder]   (default: build-bench)
# Extra Google Benchmark flags can be passed in BENCH_FLAGS; BENCH_REPETITIONS (5);
# BENCH_FAMILIES (all) picks families by name. BENCH_BEFORE names the Release build
# folder of another tree (an older commit): each family then runs that tree's programs
# right before this tree's, and both are printed, before above after.
set -uo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
before="${BENCH_BEFORE:-}"
bash scripts/setup.sh --tests || exit 1
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGE_BUILD_BENCH=ON > /dev/null || exit 1
out="$build/bench_results"
mkdir -p "$out"
families="${BENCH_FAMILIES:-psd archive sprites startup menu_startup level real_levels window}"
# The targets a family needs; a target that does not build is reported with its family.
targets() {
  case "$1" in
    window) echo "bench_window_places zavavedovari content" ;;
    *) echo "bench_$1" ;;
  esac
}
sides="after"
if [ -n "$before" ]; then
  sides="before after"
  mkdir -p "$out/before"
  [ -f "$before/build.ninja" ] || { echo "BENCH_BEFORE=$before is no configured build folder" >&2; exit 1; }
fi
folder() { [ "$1" = before ] && echo "$before" || echo "$build"; }
results() { [ "$1" = before ] && echo "$out/before" || echo "$out"; }
for side in $sides; do
  for b in $families; do
    r="$(results "$side")"
    rm -f "$r/$b.json" "$r/$b.err" "$r/$b.load"
    # The window family of an older tree runs this tree's script against its game.
    [ "$side" = before ] && [ "$b" = window ] && t="zavavedovari content" || t="$(targets "$b")"
    if ! cmake --build "$(folder "$side")" -j "$(nproc)" --target $t > "$r/$b.build" 2>&1; then
      { echo "build failed:"; grep -E "error|FAILED" "$r/$b.build" | head -3; } > "$r/$b.err"
    fi
  done
  cmake --build "$(folder "$side")" -j "$(nproc)" --target content > /dev/null 2>&1 || echo "content: build failed" >&2
done
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
priority=()
if [ -n "${BENCH_REALTIME:-}" ]; then
  chrt -r 10 true 2> /dev/null || { echo "BENCH_REALTIME: chrt -r is refused here (run as root)" >&2; exit 1; }
  priority=(chrt -r 10)
fi
for b in $families; do
  for side in $sides; do
    r="$(results "$side")"
    [ -s "$r/$b.err" ] && continue
    # The window family runs once with both games, interleaved inside.
    [ "$b" = window ] && [ "$side" = before ] && continue
    echo "== $b ($side)" >&2
    { cut -d' ' -f1-3 /proc/loadavg | tr -d '\n'; [ ${#priority[@]} -gt 0 ] && echo ", real-time priority" || echo; } > "$r/$b.load"
    if [ "$b" = real_levels ]; then
      program="$(folder "$side")/bin/bench_real_levels"
      if [ ! -x "$program" ]; then
        echo "$program does not exist in that tree" > "$r/$b.err"
        continue
      fi
      "${priority[@]}" "$program" --out "$r/$b.json" ${BENCH_REAL_LEVELS:-} > /dev/null 2> "$r/$b.stderr"
      status=$?
    elif [ "$b" = window ]; then
      subjects=("after=$build/bin/zavavedovari:$PWD/$build/content")
      [ -n "$before" ] && [ ! -s "$out/before/window.err" ] &&
        subjects=("before=$before/bin/zavavedovari:$(cd "$before" && pwd)/content" "${subjects[@]}")
      "${priority[@]}" /usr/bin/python3 scripts/bench_window.py --places "$build/bin/bench_window_places" \
        --out "$r/window.json" "${subjects[@]}" 2> "$r/window.stderr"
      status=$?
    else
      program="$(folder "$side")/bin/bench_$b"
      if [ ! -x "$program" ]; then
        echo "$program does not exist in that tree" > "$r/$b.err"
        continue
      fi
      "${priority[@]}" "$program" --benchmark_repetitions="${BENCH_REPETITIONS:-5}" \
        --benchmark_out="$r/$b.json" --benchmark_out_format=json ${BENCH_FLAGS:-} > /dev/null 2> "$r/$b.stderr"
      status=$?
    fi
    if [ $status -ne 0 ]; then
      { echo "exited with status $status:"; tail -n 3 "$r/$b.stderr"; } > "$r/$b.err"
    fi
  done
done
/usr/bin/python3 - "$out" "$before" $families <<'PY'
import json, os, statistics, sys
out, before, families = sys.argv[1], sys.argv[2], sys.argv[3:]
sides = [("before", os.path.join(out, "before")), ("after", out)] if before else [("", out)]

def median(values):
    return statistics.median(values) if values else float("nan")

# (counter, what the ratio must reach, at least or at most, how the goal reads)
goals = {
    "psd": [("ratio", 5.0, ">=", "decode >= 5x faster than convert")],
    "archive": [("ratio", 1.0, ">=", "archive no slower than loose files")],
    "sprites": [("ratio", 0.9, ">=", "engine fps >= 0.9 x baseline fps"),
                ("cpu_ratio", 1.1, "<=", "main-thread CPU per frame <= 1.1 x baseline"),
                ("bytes_ratio", 1.5, "<=", "bytes uploaded per frame <= 1.5 x baseline")],
    "startup": [],
    "menu_startup": [("slowdown", 3.0, "<=", "exec to menu <= 3 x the bare program")],
    "level": [("same_draws_ratio", 0.9, ">=", "level frame rate >= 0.9 x the bare replay's of its draws"),
              ("own_work_share", 0.1, "<=", "update + recording <= 0.1 x the level frame")],
}
# The shipped levels: each level's whole frame at p99 under this many ms, by mode.
real_levels_goals = {"scripted player": 16.7, "all spots built": 33.0}
# The window family's figures, by the start of their names (each screen shape has its
# own): (what the value must stay under, how the goal reads).
window_goals = {
    "CPU at the main menu": (10.0, "< 10 % of a core (goal < 5 %)"),
    "CPU at the level select": (10.0, "< 10 % of a core (goal < 5 %)"),
    "CPU in level 1 paused": (10.0, "< 10 % of a core (goal < 5 %)"),
    "VmRSS at the main menu, headless": (300.0, "< 300 MB"),
}
# Level play from 100 to 1,000 units stays close to linear: the per-unit cost (and
# the cost of each added unit) at 1,000 at most this many times that at 100.
level_growth_limit = 1.5

def load_of(folder, name):
    path = os.path.join(folder, name + ".load")
    return open(path).read().strip() if os.path.exists(path) else "?"

def family(name, folder, side):
    tag = f" [{side}]" if side else ""
    err = os.path.join(folder, name + ".err")
    if os.path.exists(err) and os.path.getsize(err) > 0:
        print(f"{name}{tag}: FAILED: " + " | ".join(l.strip() for l in open(err) if l.strip()))
    path = os.path.join(folder, name + ".json")
    if not os.path.exists(path):
        if not os.path.exists(err):
            print(f"{name}{tag}: no results")
        return
    try:
        runs = json.load(open(path))["benchmarks"]
    except (ValueError, KeyError) as e:
        print(f"{name}{tag}: unreadable results: {e}")
        return
    print(f"{name}{tag}  (load {load_of(folder, name)})")
    groups = {}
    for b in runs:
        if b.get("run_type", "iteration") != "iteration":
            continue
        label = b.get("run_name", b["name"]).replace("/manual_time", "").replace("/min_time:2.000", "")
        groups.setdefault(label, []).append(b)
    if not groups:
        print(f"{name}{tag}: no runs in the results")
    level_figures = {}
    for label, reps in groups.items():
        failed = [b for b in reps if b.get("error_occurred") or "engine_ms" not in b]
        if failed:
            print(f"{label:34} FAILED: {failed[0].get('error_message', 'no figures reported')}")
            continue
        for b in reps:
            if "ratio" in b and b["ratio"] > 0:
                b["slowdown"] = 1 / b["ratio"]
        m = lambda key: median([b[key] for b in reps if key in b])
        print(f"{label:34} {m('engine_ms'):10.3f}ms {m('baseline_ms'):10.3f}ms {m('ratio'):7.2f}"
              f"  ({len(reps)} repetitions)")
        rows = [("time per iteration", "engine_ms", "baseline_ms", "ratio", "ms")]
        if name == "menu_startup":
            rows = [("exec to interactive menu", "engine_ms", "baseline_ms", "slowdown", "ms")]
        if name == "level":
            rows = [("level frame vs sprite baseline", "engine_ms", "baseline_ms", "ratio", "ms"),
                    ("level frame vs the same draws", "engine_ms", "same_draws_ms", "same_draws_ratio", "ms"),
                    ("update + recording vs frame", "own_work_ms", "engine_ms", "own_work_share", "ms")]
            for key, what in (("update_ms", "update"), ("update_cpu_ms", "update (thread CPU)"), ("record_ms", "draw recording"), ("record_cpu_ms", "draw recording (thread CPU)"), ("replay_ms", "replay"),
                              ("empty_ms", "empty frame"), ("empty_ratio", "level frame / empty frame"),
                              ("sprites", "quads drawn"), ("bullets", "bullets in flight"),
                              ("effects", "effects alive"), ("particles", "particles alive"),
                              ("hurt_units", "units showing health"),
                              ("same_draws_differing_pixels", "same draws: pixels not alike")):
                if any(key in b for b in reps):  # an older tree's benchmark may lack a figure
                    print(f"    {what:30} {m(key):10.3f}")
            # Overdraw: fragments shaded by a level frame and by the baseline's as many quads.
            for key, what in (("fragments", "fragments (millions)"),
                              ("baseline_fragments", "baseline fragments (millions)")):
                print(f"    {what:30} {m(key) / 1e6:10.3f}")
            level_figures[int(label.rsplit("/", 1)[-1])] = {
                k: m(k) for k in ("engine_ms", "update_ms", "update_cpu_ms", "record_ms", "replay_ms")}
        if name == "sprites":
            rows = [("frames per second", None, None, "ratio", "fps"),
                    ("main-thread CPU per frame", "engine_cpu_ms", "baseline_cpu_ms", "cpu_ratio", "ms"),
                    ("bytes uploaded per frame", "engine_bytes", "baseline_bytes", "bytes_ratio", "B"),
                    ("buffer uploads per frame", "engine_uploads", "baseline_uploads", None, ""),
                    ("draws per frame", "engine_draws", "baseline_draws", None, "")]
        for what, e, bl, ratio, unit in rows:
            if e is None:
                ev, bv = median([1000 / b["engine_ms"] for b in reps]), median([1000 / b["baseline_ms"] for b in reps])
            else:
                ev, bv = m(e), m(bl)
            r = m(ratio) if ratio else None
            goal = next((g for g in goals.get(name, []) if g[0] == ratio), None)
            text = ""
            if goal and r is not None:
                met = r >= goal[1] if goal[2] == ">=" else r <= goal[1]
                text = f"{'met' if met else 'NOT met'}: {goal[3]}"
            rtext = f"{r:7.2f}" if r is not None else " " * 7
            print(f"    {what:30} {ev:10.3f}{unit:2} {bv:10.3f}{unit:2} {rtext}  {text}")
        if name == "startup":
            engine = m("engine_ms")
            print(f"    {'first presented frame':30} {'met' if engine < 300.0 else 'NOT met'}: < 300 ms")
        if name in ("startup", "menu_startup"):
            steps = sorted(k for k in reps[0] if k.startswith("s") and k.endswith("_ms") and k[1].isdigit())
            for key in steps:
                print(f"    {key[:-3]:30} {m(key):10.2f}ms")
    if name == "level" and 100 in level_figures and 1000 in level_figures:
        low, high = level_figures[100], level_figures[1000]
        mid = level_figures.get(500)
        print("  growth from 100 to 1,000 units (per unit at 1,000 / per unit at 100; added unit 500->1,000 / 100->500):")
        for key, what in (("engine_ms", "level frame"), ("update_ms", "update"),
                          ("update_cpu_ms", "update (thread CPU)"), ("record_ms", "draw recording"),
                          ("replay_ms", "replay")):
            per_unit = (high[key] / 1000) / (low[key] / 100) if low[key] > 0 else float("nan")
            text = f"    {what:30} {per_unit:7.2f}"
            if mid and mid[key] > low[key]:
                added = ((high[key] - mid[key]) / 500) / ((mid[key] - low[key]) / 400)
                text += f" {added:7.2f}"
            met = per_unit <= level_growth_limit
            print(text + f"  {'met' if met else 'NOT met'}: per-unit cost <= {level_growth_limit} x at 100")

def real_levels(folder, side):
    tag = f" [{side}]" if side else ""
    err = os.path.join(folder, "real_levels.err")
    if os.path.exists(err) and os.path.getsize(err) > 0:
        print(f"real_levels{tag}: FAILED: " + " | ".join(l.strip() for l in open(err) if l.strip()))
    path = os.path.join(folder, "real_levels.json")
    if not os.path.exists(path):
        return
    try:
        rows = json.load(open(path))["levels"]
    except (ValueError, KeyError) as e:
        print(f"real_levels{tag}: unreadable results: {e}")
        return
    print(f"real_levels{tag}  (load {load_of(folder, 'real_levels')}); ms, p50 / p99 over each level's frames;"
          " CPU: all threads' CPU time per frame, which depends less on the machine's load")
    print(f"    {'level':5} {'display':22} {'player':16} {'frames':>6} {'update':>13} {'recording':>13}"
          f" {'replay':>13} {'frame':>13} {'CPU':>13}  goal")
    missed = 0
    for r in rows:
        limit = real_levels_goals.get(r["mode"])
        met = limit is not None and r["frame_p99"] < limit
        missed += not met
        cells = " ".join(f"{r[k + '_p50']:6.2f}/{r[k + '_p99']:6.2f}" if k + "_p50" in r else f"{'-':>13}"
                         for k in ("update", "record", "replay", "frame", "cpu"))
        print(f"    {r['level']:5} {r['size']:22} {r['mode']:16} {r['frames']:6} {cells}"
              f"  {'met' if met else 'NOT met'}: p99 < {limit} ms ({r['result']})")
    print(f"    {len(rows) - missed} of {len(rows)} levels meet their goal")


def window():
    err = os.path.join(out, "window.err")
    if os.path.exists(err) and os.path.getsize(err) > 0:
        print("window: FAILED: " + " | ".join(l.strip() for l in open(err) if l.strip()))
    path = os.path.join(out, "window.json")
    if not os.path.exists(path):
        return
    try:
        results = json.load(open(path))
    except ValueError as e:
        print(f"window: unreadable results: {e}")
        return
    for e in results.get("errors", []):
        print(f"window: FAILED: {e}")
    names, values = [], {}
    for f in results.get("figures", []):
        if f["name"] not in names:
            names.append(f["name"])
        values[(f["name"], f["subject"])] = f
    subjects = ["before", "after"] if before else ["after"]
    print(f"{'window (the game binary itself)':52} " + " ".join(f"{s:>10}" for s in subjects) + "  goal  (load with each)")
    for n in names:
        cells, loads, text = [], [], ""
        for s in subjects:
            f = values.get((n, s))
            cells.append(f"{f['value']:8.1f}{f['unit']:>2}" if f else f"{'-':>10}")
            if f:
                loads.append(f["load"])
        last = values.get((n, subjects[-1]))
        goal = next((g for start, g in window_goals.items() if n.startswith(start)), None)
        if goal and last:
            limit, reads = goal
            text = f"{'met' if last['value'] < limit else 'NOT met'}: {reads}"
        print(f"    {n:48} " + " ".join(cells) + f"  {text}  (load {'; '.join(loads)})")
        for s in subjects:
            f = values.get((n, s))
            if f and f.get("detail"):
                print(f"        {s}: " + ", ".join(f"{k} {v} MB" for k, v in f["detail"].items()))

print(f"{'benchmark':34} {'engine':>12} {'baseline':>12} {'ratio':>7}  goal")
for name in families:
    if name == "window":
        window()
        continue
    if name == "real_levels":
        for side, folder in sides:
            real_levels(folder, side)
        continue
    for side, folder in sides:
        family(name, folder, side)
PY
