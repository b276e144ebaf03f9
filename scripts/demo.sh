#!/usr/bin/env bash
# The main job: shows what the native half does on this machine.
set -euo pipefail
build=${1:-build}
echo "tesslink native half: demo"
echo "platform layer: $(ls "$build"/lib/libwinc.so.1)"
