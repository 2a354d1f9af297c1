#!/usr/bin/env bash
# Builds every benchmark in Release without sanitizers, runs them natively and under Wine
# and prints one table, each figure beside the baseline measured in the same run.
#   scripts/bench.sh            (BENCH_RUNS=N: runs per figure, median taken; default 3)
# Native benchmarks: build/bench (g++ Release, no sanitizers). Wine benchmarks: the
# windows tree (a Release cross build), run in its own prefix and Xvfb display.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
runs=${BENCH_RUNS:-3}
native=$src/build/bench
windows=$src/build/windows
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# ccache speeds the Release builds up where it is installed; setup does not need it.
if command -v ccache >/dev/null 2>&1; then
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
fi

native_benches=(bench_ini bench_config_reader bench_acme_json bench_tray_tick bench_barmenu_drawing)
wine_benches=(bench_win_config_load bench_win_menu_draw bench_win_tray_tick bench_win_pdf_window)

echo "== building (native Release in $native, Wine in $windows)" >&2
[ -f "$native/build.ninja" ] || cmake -S "$src" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVR_SANITIZE=OFF \
  -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc >/dev/null
cmake --build "$native" -j4 --target "${native_benches[@]}" >&2
[ -f "$windows/build.ninja" ] || cmake --preset windows -S "$src" >/dev/null
cmake --build "$windows" -j4 --target "${wine_benches[@]}" vr_test_service vr_wine_keepalive >&2

echo "== native benchmarks ($runs runs each)" >&2
for b in "${native_benches[@]}"; do
  exe=$(find "$native" -name "$b" -type f -perm -u+x | head -n 1)
  "$exe" --benchmark_repetitions="$runs" --benchmark_format=json >"$out/$b.json" 2>/dev/null
done

echo "== Wine benchmarks ($runs runs each)" >&2
"$src/scripts/wine-env.sh" start "$windows" >&2
stop_wine() { "$src/scripts/wine-env.sh" stop "$windows" >/dev/null 2>&1 || true; }
trap 'stop_wine; rm -rf "$out"' EXIT
# The PDF window's benchmark writes its 200-page document here; the baseline is the PDF
# engine's own command-line renderer drawing page 1 of it natively, at the width the
# window shows it (680 pixels).
pdf="$out/bench_200_pages.pdf"
for ((i = 0; i < runs; i++)); do
  for b in "${wine_benches[@]}"; do
    args=()
    [ "$b" = bench_win_pdf_window ] && args=("Z:${pdf//\//\\}")
    "$windows/wine-exec.sh" "$windows/bin/$b.exe" "${args[@]}" 2>/dev/null | tr -d '\r' | grep '^RESULT ' >>"$out/wine.txt" || \
      echo "$b failed in run $i" >&2
  done
  if [ -f "$pdf" ] && command -v mutool >/dev/null; then
    t0=$(date +%s%N)
    mutool draw -q -w 680 "$pdf" 1 2>/dev/null  # renders and writes nothing
    t1=$(date +%s%N)
    echo "RESULT mutool_draw_page1 $(python3 -c "print(($t1 - $t0) / 1e6)")" >>"$out/wine.txt"
  fi
done

python3 - "$out" "$runs" <<'PY'
import json, os, statistics, sys
out, runs = sys.argv[1], sys.argv[2]
g = {}
for f in os.listdir(out):
    if not f.endswith('.json'):
        continue
    for b in json.load(open(os.path.join(out, f)))['benchmarks']:
        if b.get('run_type') == 'aggregate' and b.get('aggregate_name') == 'median':
            scale = {'ns': 1e-6, 'us': 1e-3, 'ms': 1.0}[b['time_unit']]
            g[b['run_name']] = b['real_time'] * scale
w = {}
if os.path.exists(os.path.join(out, 'wine.txt')):
    vals = {}
    for line in open(os.path.join(out, 'wine.txt')):
        _, k, v = line.split()
        vals.setdefault(k, []).append(float(v))
    w = {k: statistics.median(v) for k, v in vals.items()}

def ms(v):
    if v is None:
        return 'n/a'
    if v < 0.1:
        return '%.2f µs' % (v * 1000)
    return '%.2f ms' % v

def ratio(a, b):
    if a is None or not b:
        return ''
    r = a / b
    return ('%.2f×' if r < 1 else '%.1f×') % r

rows = []
def row(what, fig, base_what, base, goal):
    rows.append((what, ms(fig), base_what, ms(base) if base_what else '', ratio(fig, base) if base_what else '', goal))

ini = lambda k: g.get(k)
row('.ini load, writes, saves: first load, 2,000 lines (native)', ini('BM_IniLoadFirst/2000'), '', None, '')
row('.ini load, writes, saves: first load, 20,000 lines (native)', ini('BM_IniLoadFirst/20000'),
    'the same at 2,000 lines', ini('BM_IniLoadFirst/2000'), 'under 10 ms; about 10× the 2,000 lines')
row('.ini load, writes, saves: later loads, 20,000 lines (native)', ini('BM_IniLoadAgain/20000'),
    'the same at 2,000 lines', ini('BM_IniLoadAgain/2000'), 'under 10 ms; about 10× the 2,000 lines')
row('script reader, 20,000 lines, 2,000 items (native)', g.get('BM_ReadLargeConfiguration'), '', None, 'under 20 ms')
row('JSON write of an ACME order (native)', g.get('BM_MappingWriteOrder'), 'nlohmann::json', g.get('BM_NlohmannWriteOrder'), '')
row('JSON read of an ACME order (native)', g.get('BM_MappingReadOrder'), 'nlohmann::json', g.get('BM_NlohmannReadOrder'), '')
row('200-item popup on a bitmap canvas (native)', g.get('BM_Popup200'), '', None, '')
row('service tick, 20 services, fake manager (native)', g.get('BM_TimerTick20Services'), '', None, '')
row('reload of the 2,000-item script (Wine)', w.get('config_load_reload'), 'the reader alone (Wine)',
    w.get('config_reader_alone'), 'under 60 ms')
row('first load with start-up actions (Wine)', w.get('config_load_first'), 'the reader alone (Wine)',
    w.get('config_reader_alone'), 'under 120 ms (plus the splash hold)')
row('200-item tray popup: every item measured and drawn by its owner-draw handlers (Wine)', w.get('menu_handlers'),
    'the same items measured and drawn as a plain popup draws them (Wine)', w.get('menu_plain_drawing'), 'under 16 ms')
row('... of which measuring (Wine)', w.get('menu_handlers_measure'), '', None, '')
row('the same popup after a look edit: the look taken again from the registry and the .ini file first (Wine)',
    w.get('menu_handlers_after_edit'), 'the popup with nothing edited (Wine)', w.get('menu_handlers'), 'under 16 ms')
row('... of which taking the look again (Wine)', w.get('menu_look_taken_again'), '', None, '')
row('200-item tray popup opened until on screen (Wine)', w.get('menu_popup_owner_drawn'),
    'plain popup of the same items, opened the same way (Wine)', w.get('menu_popup_plain'),
    'at most 2× the plain popup')
row('service tick, 20 services, Wine service manager (Wine)', w.get('tray_tick_scm'), '', None, '')
row('PDF window: a 200-page document opened until page 1 is on screen (Wine)', w.get('pdf_open_200'),
    'mutool draw of page 1 at the same width (native)', w.get('mutool_draw_page1'), 'under 300 ms')
row('PDF window: a page change until the next page is on screen (Wine)', w.get('pdf_page_change'),
    'mutool draw of page 1 at the same width (native)', w.get('mutool_draw_page1'), 'under 100 ms')

print('Medians of %s runs (native: Google Benchmark repetitions; Wine: program runs).' % runs)
print()
print('| what | figure | baseline (same run) | baseline figure | ratio | goal |')
print('|---|---|---|---|---|---|')
for r in rows:
    print('| ' + ' | '.join(r) + ' |')
PY
