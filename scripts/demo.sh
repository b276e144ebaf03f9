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
