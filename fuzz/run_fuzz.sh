#!/usr/bin/env bash
# Builds the fuzz targets (the "fuzz" preset: clang, libFuzzer, address and undefined-behaviour
# sanitizers over every library of the project), seeds each from the demo's files and runs each
# for SECONDS. A crash, hang or leak leaves its input under fuzz/crashes/ and fails the run.
# Usage: fuzz/run_fuzz.sh [SECONDS]   (FUZZ_JOBS targets at once, default 4; FUZZ_TARGETS to pick)
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${FUZZ_JOBS:-4}
build=build/fuzz
dev=build/dev
crashes=fuzz/crashes
set -e
[ -f "$build/build.ninja" ] || cmake --preset fuzz >/dev/null
cmake --build "$build" -j 8 --target fuzz_targets
[ -f "$dev/build.ninja" ] || cmake --preset dev >/dev/null
cmake --build "$dev" -j 8 --target vorpack demo_content
fuzz/make_corpus.sh "$dev" "$build" "$build/seeds"
set +e
mkdir -p "$crashes" "$build/fuzz-logs"

targets=${FUZZ_TARGETS:-$(cd "$build/fuzz" && ls -- *_fuzz)}
# Which seed folder feeds which target.
seeds_of() { echo "${1%_fuzz}"; }

run_one() {
  local t=$1 corpus="$build/corpus/$1" log="$build/fuzz-logs/$1.log"
  mkdir -p "$corpus"
  local s="$build/seeds/$(seeds_of "$t")"
  [ -d "$s" ] && cp -n "$s"/* "$corpus"/ 2>/dev/null
  "$build/fuzz/$t" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$crashes/$t-" >"$log" 2>&1
  echo $? >"$log.rc"
}

running=0
for t in $targets; do
  echo "== $t for ${seconds}s"
  run_one "$t" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n
    running=$((running - 1))
  fi
done
wait

echo
printf '%-16s %12s %8s %8s %8s  %s\n' target runs cov ft corpus result
bad=0
for t in $targets; do
  log="$build/fuzz-logs/$t.log"
  rc=$(cat "$log.rc" 2>/dev/null || echo 1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -a -E '^#[0-9]+' "$log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corpus=$(ls "$build/corpus/$t" | wc -l)
  result=ok
  if [ "$rc" -ne 0 ]; then
    result="FOUND: $(ls -t "$crashes/$t-"* 2>/dev/null | head -1) (log $log)"
    bad=$((bad + 1))
  fi
  printf '%-16s %12s %8s %8s %8s  %s\n' "$t" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$corpus" "$result"
done
((bad == 0))
