#!/usr/bin/env bash
# Runs every test suite: the C++ tests of the normal and the sanitizer build
# through CTest, then the R-level tinytest files. Ends with one line of its
# own, "N passed, N failed", and fails when anything failed or nothing ran.
set -uo pipefail

build=${1:-build}
asan_build=${2:-build-asan}
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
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

run_ctest "$build" normal
run_ctest "$asan_build" sanitizers
run_tinytest

echo "$passed passed, $failed failed"
if [ "$failed" -ne 0 ] || [ "$passed" -eq 0 ]; then
  exit 1
fi
