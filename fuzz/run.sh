#!/usr/bin/env bash
# Runs each fuzz target for FUZZ_SECONDS on a copy of its seed corpus in
# $BUILD/work/<target>, prints what it did and found, and fails when any
# target left a crash, leak, timeout or out-of-memory input behind.
# A target that reads through a library known to crash on malformed input
# (FreeXL) runs in libFuzzer's fork mode, going on after a crash; each of its
# findings is run again and counted as the library's when the failing frame
# is in the library, as ours otherwise. Only ours fail the run.
# Usage: fuzz/run.sh BUILD_DIR [target ...]   (targets without "fuzz_")
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:?build folder}
shift
seconds=${FUZZ_SECONDS:-60}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(lookupreplies inifile datetext gridfilter xlsx xlsx_parts xls)
fi

# per target: longest input, seconds for one input, dictionary
declare -A max_len=([lookupreplies]=8192 [inifile]=2048 [datetext]=256 [gridfilter]=512
                    [xlsx]=65536 [xlsx_parts]=32768 [xls]=65536)
declare -A timeout=([lookupreplies]=10 [inifile]=10 [datetext]=5 [gridfilter]=5
                    [xlsx]=30 [xlsx_parts]=30 [xls]=30)
declare -A dict=([lookupreplies]=json.dict [xlsx]=xlsx.dict [xlsx_parts]=xlsx.dict [xls]=xls.dict)
declare -A library=([xls]=libfreexl.so)

# "library" when the innermost frame of the finding's first stack, past the
# sanitizer runtime and libc, lies in $2; "ours" otherwise.
where_found() {
  local exe=$1 lib=$2 input=$3
  local frame
  frame=$(timeout 120 "$exe" -timeout=20 -rss_limit_mb=2560 "$input" 2>&1 \
    | grep -E '^ +#[0-9]+ ' \
    | grep -vE 'compiler-rt|sanitizer_common|/asan/|/ubsan/|libc\.so|__interceptor|__asan|__sanitizer|fuzzer::' \
    | head -1)
  if [[ "$frame" == *"$lib"* ]]; then echo library; else echo ours; fi
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0}
export QT_LOGGING_RULES=${QT_LOGGING_RULES:-*=false}

failed=0
summary=()
for t in "${targets[@]}"; do
  exe="$build/fuzz/fuzz_$t"
  if [ ! -x "$exe" ]; then
    echo "no such target: $exe" >&2
    exit 2
  fi
  work="$build/work/$t"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/findings"
  cp fuzz/corpus/"$t"/* "$work/corpus/"
  before=$(find "$work/corpus" -type f | wc -l)
  args=(-max_total_time="$seconds" -max_len="${max_len[$t]}" -timeout="${timeout[$t]}"
        -rss_limit_mb=2560 -malloc_limit_mb=2560 -print_final_stats=1
        -artifact_prefix="$work/findings/")
  if [ -n "${dict[$t]:-}" ]; then
    args+=(-dict="fuzz/dict/${dict[$t]}")
  fi
  if [ -n "${library[$t]:-}" ]; then
    args+=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  fi
  echo "== fuzz_$t: ${seconds}s"
  "$exe" "${args[@]}" "$work/corpus" >"$work/log" 2>&1
  rc=$?
  after=$(find "$work/corpus" -type f | wc -l)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
  if [ -z "$execs" ]; then  # fork mode: "#<runs>: cov: ..." lines
    execs=$(sed -n 's/^#\([0-9]*\): cov:.*/\1/p' "$work/log" | tail -1)
  fi
  ours=0
  theirs=0
  while IFS= read -r f; do
    if [ -n "${library[$t]:-}" ] && [ "$(where_found "$exe" "${library[$t]}" "$f")" = library ]; then
      theirs=$((theirs + 1))
      mkdir -p "$work/library"
      mv "$f" "$work/library/"
    else
      ours=$((ours + 1))
    fi
  done < <(find "$work/findings" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \))
  line=$(printf '%-14s executions %-10s corpus %4s -> %-5s findings %s' "$t" "${execs:-?}" "$before" "$after" "$ours")
  if [ -n "${library[$t]:-}" ]; then
    line+=" (in ${library[$t]}: $theirs)"
  fi
  if [ "$ours" -gt 0 ] || { [ $rc -ne 0 ] && [ -z "${library[$t]:-}" ]; }; then
    failed=1
    line+="  (exit $rc; log: $work/log)"
    find "$work/findings" -type f | sed 's/^/    /'
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$work/log" | head -5 | sed 's/^/    /'
  fi
  echo "$line"
  summary+=("$line")
done

echo
echo "== fuzzing summary (${seconds}s per target)"
printf '%s\n' "${summary[@]}"
exit $failed
