#!/usr/bin/env bash
# Builds the normal, the sanitizer and the 32-bit tree, then runs every test
# suite: the C++ tests of the three trees through CTest, then the R-level
# tinytest files.
# Its own closing line is "N passed, N failed"; after it come the wall and CPU
# time of the whole run and of each tree's build. Fails when anything failed
# or nothing ran.
set -uo pipefail

build=${1:-build}
asan_build=${2:-build-asan}
m32_build=${3:-build-m32}
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
passed=0
failed=0
report=$(mktemp -d)
trap 'rm -rf "$report"' EXIT

export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Counts the <testcase> results of a CTest JUnit report.
count_junit() {
  local xml=$1
  local total fails skipped
  total=$(grep -c '<testcase ' "$xml" || true)
  fails=$(grep -c "<failure" "$xml" || true)
  skipped=$(grep -c "<skipped" "$xml" || true)
  total=$((total - skipped))
  passed=$((passed + total - fails))
  failed=$((failed + fails))
}

run_ctest() {
  local dir=$1 name=$2
  [ -d "$dir" ] || { echo "missing build folder $dir"; failed=$((failed + 1)); return; }
  echo "== C++ tests ($name)"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 300 \
    --output-junit "$report/$name.xml" | grep -vE '^\s*[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed' || true
  if [ -f "$report/$name.xml" ]; then
    count_junit "$report/$name.xml"
  else
    failed=$((failed + 1))
  fi
}

run_tinytest() {
  local dir=$root/tests/r
  [ -d "$dir" ] || return
  local files=("$dir"/test_*.R)
  [ -e "${files[0]}" ] || return
  echo "== R tests"
  for f in "${files[@]}"; do
    local out
    out=$(Rscript "$root/tests/r/run_one.R" "$f" 2>&1)
    echo "$out" | grep -v '^TINYTEST_COUNT'
    local line
    line=$(echo "$out" | grep '^TINYTEST_COUNT' | tail -n 1)
    if [ -z "$line" ]; then
      echo "R test file $(basename "$f") did not finish"
      failed=$((failed + 1))
    else
      read -r _ p fl <<<"$line"
      passed=$((passed + p))
      failed=$((failed + fl))
    fi
  done
}

# CPU seconds (user + system) of this shell's finished children so far, into
# cpu_now. `times` runs in this shell: a subshell would count its own children.
children_cpu() {
  times >"$report/times"
  cpu_now=$(awk 'function secs(t) { sub(/s$/, "", t); split(t, p, "m"); return p[1] * 60 + p[2] }
    NR == 2 { printf "%.0f", secs($1) + secs($2) }' "$report/times")
}

minutes() { awk -v s="$1" 'BEGIN { printf "%dm%02ds", s / 60, s % 60 }'; }

timings=()
# Runs a command and notes its wall and CPU time under a label.
timed() {
  local label=$1
  shift
  local start=$SECONDS cpu_before
  children_cpu
  cpu_before=$cpu_now
  "$@"
  local rc=$?
  children_cpu
  timings+=("$label: wall $(minutes $((SECONDS - start))), CPU $(minutes $((cpu_now - cpu_before)))")
  return $rc
}

build_tree() {
  make -C "$root" --no-print-directory "$1" JOBS="$jobs" BUILD="$build" ASAN_BUILD="$asan_build" \
    M32_BUILD="$m32_build" ||
    { echo "build $1 failed"; failed=$((failed + 1)); }
}

run_start=$SECONDS
timed "build (normal)" build_tree build-tree
timed "build (sanitizers)" build_tree build-asan-tree
timed "build (32-bit)" build_tree build-m32-tree
timed "tests (normal)" run_ctest "$build" normal
timed "tests (sanitizers)" run_ctest "$asan_build" sanitizers
if grep -q '^TESS_M32_RUNS_NATIVELY:INTERNAL=TRUE' "$m32_build/CMakeCache.txt" 2>/dev/null; then
  m32_runner="natively"
else
  m32_runner="under qemu-i386"
fi
timed "tests (32-bit, run $m32_runner)" run_ctest "$m32_build" 32-bit
timed "tests (R)" run_tinytest

echo "$passed passed, $failed failed"
children_cpu
echo "run: wall $(minutes $((SECONDS - run_start))), CPU $(minutes "$cpu_now")"
for line in "${timings[@]}"; do echo "$line"; done
if [ "$failed" -ne 0 ] || [ "$passed" -eq 0 ]; then
  exit 1
fi
