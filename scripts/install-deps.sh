#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with.
# Idempotent: it asks apt only for what is missing, and refreshes the package
# lists only then, so a machine that has everything passes in a second.
#
#   scripts/install-deps.sh         the build, test and demo set
#   scripts/install-deps.sh bench   that set plus what the benchmarks compare
#                                   against (sf and terra for R)
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  googletest libgtest-dev libgmock-dev
  r-base-dev r-cran-tinytest
  libgdal-dev gdal-bin libproj-dev proj-bin
  libsodium-dev
  # qemu-user runs the 32-bit tests only where this kernel runs no 32-bit
  # program (the 32-bit tree probes it).
  g++-multilib qemu-user file
)

# Optional sets, named on the command line.
for set_name in "$@"; do
  case "$set_name" in
    bench) packages+=(r-cran-sf r-cran-terra) ;;
    *) echo "unknown package set: $set_name (known: bench)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
