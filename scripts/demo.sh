#!/usr/bin/env bash
# The main job: shows what the native half does on this machine.
set -euo pipefail
build=${1:-build}
m32_build=${2:-build-m32}
echo "tesslink native half: demo"
echo "platform layer: $(ls "$build"/lib/libwinc.so.1)"

# Datasets through R: a file geodatabase (a feature dataset, tables and point,
# line and polygon classes with Z and M) and a GeoPackage, generated into a
# temporary folder, then bound, described and selected from by the installed
# R package (R_LIBS names the build's R library, WINC_REGISTRY_DIR the
# registry the build's host installation step wrote); last, R writes a data
# frame of points into a new geodatabase (inside a new feature dataset) and a
# new GeoPackage and reads them back. The rasters are listed with their
# extent and spatial reference; then R reads a window of one, creates rasters
# from R values (a geodatabase raster, GeoTIFFs), commits them with statistics
# and pyramids and saves them under other formats; last, it reads the mosaic
# made below as a raster across its seams, changes its rule and saves it.
export R_LIBS=${R_LIBS:-$(cd "$build" && pwd)/rlib}
export WINC_REGISTRY_DIR=${WINC_REGISTRY_DIR:-$(cd "$build" && pwd)/registry}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$build"/bin/tess-fixtures catalog-gdb "$data/catalog.gdb"
"$build"/bin/tess-fixtures gpkg "$data/sample.gpkg"
# A folder of raster files (every pixel type, several bands, NoData, a colour
# table, attribute tables) and a file geodatabase holding a raster.
"$build"/bin/tess-fixtures raster-set "$data/rasters"
# Overlapping tiles of constant values with NoData margins, made into a
# mosaic dataset of that geodatabase by the host application's command.
"$build"/bin/tess-fixtures mosaic-tiles "$data/tiles"
echo "tessellon mosaic create store.gdb/tiles --operator Max tile1.tif tile2.tif tile3.tif:"
"$build"/host-install/bin/tessellon mosaic create "$data/rasters/store.gdb/tiles" --operator Max \
  "$data/tiles/tile1.tif" "$data/tiles/tile2.tif" "$data/tiles/tile3.tif" | sed "s|$data/||g; s/^/  /"
mkdir "$data/output"
Rscript "$(dirname "$0")/demo.R" "$data/catalog.gdb" "$data/sample.gpkg" "$data/output" "$data/rasters" | sed "s|$data/||g; s/^/  /"

# R inside the host: the application runs a script tool over a layer of its
# open map (messages, progress and outputs), then a few console lines.
app="$build"/host-install/bin/tessellon
echo "R inside the host application:"
echo "  tessellon run demo_tool.R --layer Samples=feature:sample.gpkg/points ..."
# Output and progress travel on different threads: each stream is shown whole.
"$app" run "$(dirname "$0")/demo_tool.R" --progress plain --layer "Samples=feature:$data/sample.gpkg/points" \
  --in layer:GPString=Samples --in scale:GPDouble=2 --out rows:GPLong --out summary:GPString \
  >"$data/tool.out" 2>"$data/tool.err" || echo "  (exit status $?)"
echo "  stdout:"; sed "s|$data/||g; s/^/    /" "$data/tool.out"
echo "  stderr (progress and warnings):"; sed "s|$data/||g; s/^/    /" "$data/tool.err"
echo "  tessellon console"
printf 'x <- c(3,\n4, 5)\nmean(x)\nsqrt(-1)\nstop("not a number")\nq()\n' | "$app" console 2>&1 | sed 's/^/    /'
echo

# Portals: an account with a random password goes into a copy of the shipped
# configuration (the host stores only its Argon2id hash), then R signs in.
echo "Portals:"
portals="$data/portals.json"
cp "$build"/host-install/Resources/portal/portals.json "$portals"
read -r first second < <(python3 -c 'import json,sys; p=json.load(open(sys.argv[1]))["portals"]; print(p[0]["url"], p[1]["url"])' "$portals")
password=$(head -c 18 /dev/urandom | base64)
printf '%s\n' "$password" | "$app" portal add-account --config "$portals" "$first" demo 2>&1 | sed 's/^/  /'
printf '%s\n' "$password" | TESS_HOST_PORTAL_FILE="$portals" Rscript "$(dirname "$0")/demo_portal.R" "$first" demo "$second" | sed 's/^/  /'
unset password
echo

# The Dorrin edition: R binds the Dorrin installation (its registry holds the
# class entries only), then the Dorrin host application runs a tool over a
# layer with a definition query, once without and once with a selection.
echo "Dorrin edition:"
WINC_REGISTRY_DIR=$(cd "$build" && pwd)/registry-dorrin Rscript "$(dirname "$0")/demo_dorrin.R" \
  "$(cd "$build" && pwd)/rlib-dorrin" | sed "s|$(cd "$build" && pwd)/||g; s/^/  /"
dorrin_app="$build"/host-install-dorrin/bin/tessellon
for layer in "Samples=feature:$data/sample.gpkg/points|count >= 4" "Samples=feature:$data/sample.gpkg/points|count >= 4|5,6,9"; do
  echo "  tessellon run demo_dorrin_tool.R --layer '${layer#*points}' --in where:GPString='count < 8'"
  WINC_REGISTRY_DIR=$(cd "$build" && pwd)/registry-dorrin R_LIBS=$(cd "$build" && pwd)/rlib-dorrin \
    "$dorrin_app" run "$(dirname "$0")/demo_dorrin_tool.R" --progress none --layer "$layer" \
    --in layer:GPString=Samples --in "where:GPString=count < 8" --out rows:GPLong --out names:GPString 2>&1 |
    sed 's/^/    /' || echo "    (exit status $?)"
done

# The Dorrin libraries also come in 32 bits (built without the stand-in host
# or R, which this machine has in 64 bits only).
if [ -d "$m32_build/lib" ]; then
  echo
  echo "32-bit libraries:"
  for library in libwinc.so.1 sablon.so nimbrel.so; do
    printf '  %-14s %s\n' "$library" "$(file -bL "$m32_build/lib/$library" | cut -d, -f1-2)"
  done
fi
