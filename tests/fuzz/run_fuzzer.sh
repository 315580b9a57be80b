#!/usr/bin/env bash
# Runs one fuzz target for a bounded time in several worker processes and
# fails, printing each worker's report and the input that broke it, when any
# of them finds a crash, a sanitizer report, a leak or a timeout.
#
# usage: run_fuzzer.sh BINARY WORKDIR SECONDS WORKERS [libFuzzer flags] [seed dirs]
# New inputs go to WORKDIR/corpus (the seed dirs are only read), crash inputs
# to WORKDIR/crashes. Keep a crash input under tests/fuzz/regressions/ once the
# fault is fixed; replay one with: BINARY INPUT (VOK_FUZZ_STDOUT=1 shows the output).
set -u
binary=$1 work=$2 seconds=$3 workers=$4
shift 4

rm -rf "$work"
mkdir -p "$work/corpus" "$work/crashes"
cd "$work"
# Each worker runs for the whole time and writes fuzz-N.log here; the workers
# share what they find through the corpus folder.
"$binary" -jobs="$workers" -workers="$workers" -max_total_time="$seconds" \
    -artifact_prefix="$work/crashes/" -print_final_stats=1 "$work/corpus" "$@"
status=$?

for log in fuzz-*.log; do
    [ -f "$log" ] || continue
    echo "== $log: $(grep -E '^#[0-9]+' "$log" | tail -1)"
    grep -E '^stat::number_of_executed_units' "$log" || true
done
echo "== corpus: $(ls "$work/corpus" | wc -l) inputs"

# Slow units (over 10 s, under the timeout) are shown, not failed.
for f in "$work"/crashes/slow-unit-*; do
    [ -f "$f" ] || continue
    echo "== slow input $f ($(stat -c %s "$f") bytes), base64:"
    head -c 8192 "$f" | base64
done
crashes=$(ls "$work/crashes" 2>/dev/null | grep -v '^slow-unit-' || true)
if [ "$status" -ne 0 ] || [ -n "$crashes" ]; then
    for log in fuzz-*.log; do
        [ -f "$log" ] || continue
        if grep -qE 'ERROR: |==ERROR|runtime error|SUMMARY:|Test unit written' "$log"; then
            echo "== $log (end)"
            tail -n 80 "$log"
        fi
    done
    for f in $crashes; do
        echo "== crash input $work/crashes/$f ($(stat -c %s "$work/crashes/$f") bytes), base64:"
        head -c 8192 "$work/crashes/$f" | base64
    done
    echo "fuzzing failed (status $status)"
    exit 1
fi
echo "fuzzing found nothing in ${seconds} s x ${workers} workers"
