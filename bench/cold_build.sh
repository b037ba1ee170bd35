#!/usr/bin/env bash
# The cold build a new checkout waits for: `./run test` in a fresh clone of the committed tree,
# without ccache, on two cores, against the goal of eight minutes. Prints one ratio line for
# run_benchmarks.sh.
set -uo pipefail
repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
tmp=$(mktemp -d /tmp/vor-cold-build.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
git clone --quiet "$repo" "$tmp/src"
cores=0,1
[ "$(nproc --all)" -lt 2 ] && cores=0
echo "cold ./run test in $tmp/src on cores $cores, without ccache"
start=$(date +%s%N)
if ! (cd "$tmp/src" && CCACHE_DISABLE=1 taskset -c "$cores" ./run test >"$tmp/log" 2>&1); then
  kept=/tmp/vor-cold-build-failed.log
  cp "$tmp/log" "$kept"
  grep -a -B2 -A40 'Failure\|FAILED' "$kept" | head -80
  echo "cold ./run test failed (whole log: $kept)"
  exit 1
fi
seconds=$(awk -v a="$start" -v b="$(date +%s%N)" 'BEGIN { printf "%.1f", (b - a) / 1e9 }')
tail -3 "$tmp/log"
printf 'cold ./run test took %.0f s\n' "$seconds"
printf 'ratio\tcold ./run test on 2 cores, no ccache / 8 minutes\t%.3f\t<=\t1.000\n' "$(awk -v s="$seconds" 'BEGIN { print s / 480 }')"
