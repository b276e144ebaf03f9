#!/usr/bin/env bash
# The main job: shows what the native half does on this machine.
set -euo pipefail
build=${1:-build}
echo "tesslink native half: demo"
echo "platform layer: $(ls "$build"/lib/libwinc.so.1)"

# Datasets through R: a file geodatabase (a feature dataset, tables and point,
# line and polygon classes with Z and M) and a GeoPackage, generated into a
# temporary folder, then bound, described and selected from by the installed
# R package (R_LIBS names the build's R library, WINC_REGISTRY_DIR the
# registry the build's host installation step wrote); last, R writes a data
# frame of points into a new geodatabase (inside a new feature dataset) and a
# new GeoPackage and reads them back. The rasters are listed with their
# extent and spatial reference.
export R_LIBS=${R_LIBS:-$(cd "$build" && pwd)/rlib}
export WINC_REGISTRY_DIR=${WINC_REGISTRY_DIR:-$(cd "$build" && pwd)/registry}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$build"/bin/tess-fixtures catalog-gdb "$data/catalog.gdb"
"$build"/bin/tess-fixtures gpkg "$data/sample.gpkg"
# A folder of raster files (every pixel type, several bands, NoData, a colour
# table, attribute tables) and a file geodatabase holding a raster.
"$build"/bin/tess-fixtures raster-set "$data/rasters"
mkdir "$data/output"
Rscript "$(dirname "$0")/demo.R" "$data/catalog.gdb" "$data/sample.gpkg" "$data/output" "$data/rasters" | sed "s|$data/||g; s/^/  /"
