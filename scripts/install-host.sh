#!/usr/bin/env bash
# Installs the stand-in host of a build tree to PREFIX and registers it:
# HKEY_LOCAL_MACHINE.reg and HKEY_CLASSES_ROOT.reg for PREFIX go into
# REGISTRY_DIR (default: the folder WINC_REGISTRY_DIR names, else
# ${XDG_CONFIG_HOME:-$HOME/.config}/winc); an existing HKEY_CURRENT_USER.reg
# is kept. The build tree is ./build unless TESS_BUILD_DIR names another.
# Files are copied here rather than by CMake, which would read a '\' in a
# path as a separator.
set -euo pipefail

fail() { echo "install-host: $*" >&2; exit 1; }

if [ $# -lt 1 ] || [ $# -gt 2 ] || [ -z "$1" ]; then
  echo "usage: $0 PREFIX [REGISTRY_DIR]" >&2
  exit 2
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build=${TESS_BUILD_DIR:-$root/build}
layout=$build/host-install
register=$build/host/register_host.cmake
[ -f "$register" ] || fail "no configured build tree in $build (run 'make build' or set TESS_BUILD_DIR)"
[ -f "$layout/bin/Plexcore.so" ] || fail "no stand-in host in $layout: build the project first"

prefix=$(realpath -m -- "$1")
default_registry=${WINC_REGISTRY_DIR:-${XDG_CONFIG_HOME:-$HOME/.config}/winc}
registry=$(realpath -m -- "${2:-$default_registry}")
[ "$prefix" != / ] || fail "refusing to install into /"
# Tests rely on the build tree's registry naming the build tree's host.
if [ "$registry" = "$(realpath -m -- "$build/registry")" ] && [ "$prefix" != "$(realpath -- "$layout")" ]; then
  fail "$registry is the build tree's own registry; name another REGISTRY_DIR"
fi
case "$prefix$registry" in
  *$'\n'*) fail "a folder name with a line break cannot be registered" ;;
esac

# The registry files are made in a scratch folder first: a file there that
# is not the installer's own stops the install before anything is copied.
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
for f in HKEY_LOCAL_MACHINE.reg HKEY_CLASSES_ROOT.reg HKEY_CURRENT_USER.reg; do
  if [ -e "$registry/$f" ]; then cp -- "$registry/$f" "$staging/$f"; fi
done
cmake -DPREFIX="$prefix" -DREGISTRY_DIR="$staging" -DHOST_REG_SHOWN_DIR="$registry" -P "$register" >/dev/null

if [ "$(realpath -- "$layout")" != "$prefix" ]; then
  mkdir -p -- "$prefix"
  # -P keeps the links to this machine's GDAL as links.
  cp -RP -- "$layout"/. "$prefix"/
fi

mkdir -p -- "$registry"
for f in HKEY_LOCAL_MACHINE.reg HKEY_CLASSES_ROOT.reg HKEY_CURRENT_USER.reg; do
  cp -- "$staging/$f" "$registry/$f.new"
  mv -f -- "$registry/$f.new" "$registry/$f"
done
echo "stand-in host installed in $prefix, registered in $registry"
