#!/usr/bin/env bash
# Runs the benchmarks of a build, one step after another; a step that fails
# is reported and the rest still run. Data sets are made on first use and
# kept under <build>/bench-data.
set -uo pipefail

build=${1:-build}
export WINC_REGISTRY_DIR=${WINC_REGISTRY_DIR:-$(cd "$build" && pwd)/registry}
status=0

step() {
  echo "== $1"
  shift
  "$@" || { echo "!! failed: $*"; status=1; }
}

step "table selection against OGR (C++)" "$build"/bin/select_bench
step "table selection from R against sf and terra" Rscript "$(dirname "$0")/../bench/select_bench.R" "$build"
step "table selection into R: peak and retained memory over five rounds" Rscript "$(dirname "$0")/../bench/select_memory_bench.R" "$build"
step "raster reads and writes from R against terra and RasterIO" Rscript "$(dirname "$0")/../bench/raster_bench.R" "$build"
step "raster save-as peak memory against GDAL's CreateCopy (C++)" "$build"/bin/save_as_memory_bench
step "table writing against OGR (C++)" "$build"/bin/write_bench_ogr
step "writing data frames from R against sf" Rscript "$(dirname "$0")/../bench/write_bench.R" "$build"
step "calls on layers with and without an EPSG code" Rscript "$(dirname "$0")/../bench/reference_calls_bench.R" "$build"
step "R inside the host: the hand-off between its two threads" "$build"/bin/in_process_bench

exit $status
