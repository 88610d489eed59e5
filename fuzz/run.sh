#!/usr/bin/env bash
# Runs one fuzzer for a bounded time on a scratch copy of its seed corpus,
# so that the committed corpus stays as it is, and prints libFuzzer's final
# statistics. Fails on a crash, leak, timeout or sanitizer report; the
# input that caused it is kept in build/fuzz/artifacts/.
#   fuzz/run.sh pipeline|word [SECONDS]     (build first: cmake --workflow --preset fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
target=$1
seconds=${2:-60}
case "$target" in
  pipeline) max_len=8192 ;;  # up to 1024 tiles
  word) max_len=10000 ;;     # words past the limit of 500 characters of 4 bytes, quotes closed out of reach
  *) echo "usage: $0 pipeline|word [SECONDS]" >&2; exit 2 ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "fuzz/corpus/$target" "$work/corpus"
mkdir -p build/fuzz/artifacts
if ! "build/fuzz/fuzz/${target}_fuzzer" "$work/corpus" -max_total_time="$seconds" -max_len="$max_len" \
    -timeout=10 -entropic_scale_per_exec_time=1 -print_final_stats=1 -artifact_prefix="$PWD/build/fuzz/artifacts/${target}-" >"$work/log" 2>&1; then
  cat "$work/log"
  echo "${target}_fuzzer failed; the input is in build/fuzz/artifacts/"
  exit 1
fi
grep -E '^(INFO: seed corpus|Done |stat::)' "$work/log"
