#!/usr/bin/env bash
# Configures (once) and builds with Ninja. Usage: scripts/build.sh [preset]
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
dir="build"; [ "$preset" != default ] && dir="build-$preset"
[ -f "$dir/build.ninja" ] || cmake --preset "$preset" >&2
cmake --build "$dir" -j"$(nproc)"
