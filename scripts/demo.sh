#!/usr/bin/env bash
# The main job: shows what the native half does on this machine.
set -euo pipefail
build=${1:-build}
echo "tesslink native half: demo"
echo "platform layer: $(ls "$build"/lib/libwinc.so.1)"

# A fresh process binds to the stand-in host through `api`, as the R package
# library does, and reports the host status (WINC_REGISTRY_DIR names the
# registry the build's host installation step wrote).
echo "host binding (registry: ${WINC_REGISTRY_DIR:-default}):"
"$build"/bin/tess-host-status | sed 's/^/  /'

# Spatial references through the same library: WKIDs to PROJ.4 and back over
# the host's GDAL, its projection engine and its spatial-reference factory.
echo "spatial-reference conversions:"
"$build"/bin/tess-sr-convert 4326 32611 | sed 's/^/  /'

# Datasets through `api`: a file geodatabase (a feature dataset, tables and
# point, line and polygon classes with Z and M) and a GeoPackage, generated
# into a temporary folder, with their children, fields, shape, extent and
# spatial reference.
echo "datasets:"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$build"/bin/tess-fixtures catalog-gdb "$data/catalog.gdb"
"$build"/bin/tess-fixtures gpkg "$data/sample.gpkg"
"$build"/bin/tess-describe "$data/catalog.gdb" "$data/sample.gpkg" | sed "s|$data/||; s/^/  /"
