#!/usr/bin/env bash
# Runs every benchmark of a build, each on its own: one that fails or aborts does not stop the
# others. Ends with one table of every ratio beside its goal (lines a benchmark prints with
# bench::PrintRatio, bench/support/BenchRatio.hpp) and names the misses and the failures.
# Usage: bench/run_benchmarks.sh BUILD_DIR [benchmark options...]
# Also times a cold build of the committed tree on two cores (bench/cold_build.sh).
set -uo pipefail
build=${1:?build folder}
shift
logs="$build/bench-logs"
mkdir -p "$logs"
table="$logs/ratios.tsv"
: >"$table"
failed=()
quiet=()
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  echo "== $name"
  "$b" --benchmark_counters_tabular=true "$@" 2>&1 | tee "$logs/$name.log"
  rc=${PIPESTATUS[0]}
  if [ "$rc" -ne 0 ]; then
    failed+=("$name (exit $rc)")
  fi
  # A colour reset may stand in front of the line.
  if ! grep -a -o $'ratio\t.*' "$logs/$name.log" | sed "s/^/$name\t/" >>"$table"; then
    [ "$rc" -eq 0 ] && quiet+=("$name")
  fi
done

# The cold build on two cores takes minutes: VOR_BENCH_BUILD=0 leaves it out.
if [ "${VOR_BENCH_BUILD:-1}" != 0 ]; then
  echo "== cold build"
  "$(dirname "$0")/cold_build.sh" 2>&1 | tee "$logs/cold_build.log"
  [ "${PIPESTATUS[0]}" -ne 0 ] && failed+=("cold_build")
  grep -a -o $'ratio\t.*' "$logs/cold_build.log" | sed "s/^/cold_build\t/" >>"$table"
fi

echo
echo "== ratios beside their goals (median of the trials, then the fastest and slowest trial)"
misses=0
printf '%-20s %-72s %9s %9s %9s  %-9s %s\n' benchmark ratio median min max goal ""
while IFS=$'\t' read -r bench _ what value op goal lo hi; do
  # A row with one trial has no spread.
  lo=${lo:-$value}
  hi=${hi:-$value}
  # A miss says by how much the median misses the goal, in per cent of the goal.
  verdict=$(awk -v v="$value" -v op="$op" -v g="$goal" 'BEGIN {
    if (v != v + 0 || v == "nan" || v == "-nan") { print "MISS (not measured)"; exit }
    ok = (op == "<=") ? (v <= g) : (v >= g)
    if (ok) { print "met"; exit }
    by = (op == "<=") ? (v - g) / g : (g - v) / g
    printf "MISS by %.0f%%\n", by * 100 }')
  [ "$verdict" != met ] && misses=$((misses + 1))
  printf '%-20s %-72s %9s %9s %9s  %-2s %-6s %s\n' "$bench" "$what" "$value" "$lo" "$hi" "$op" "$goal" "$verdict"
done <"$table"
total=$(wc -l <"$table")
echo "$((total - misses)) of $total ratios meet their goals"
((${#quiet[@]})) && echo "no ratio printed by: ${quiet[*]}"
if ((${#failed[@]})); then
  echo "FAILED: ${failed[*]} (logs in $logs)"
fi
((${#failed[@]} == 0 && misses == 0))
