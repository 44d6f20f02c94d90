#!/usr/bin/env bash
# Builds velta-host and the report module and makes the Debian package (velta_<version>_<arch>.deb)
# in the build folder. Usage: scripts/package.sh [build-dir]
#   default build-dir: build-package (a Release build without the tests, configured once).
# Install it with: sudo apt-get install ./build-package/velta_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-package}"
if [ ! -f "$dir/CMakeCache.txt" ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTA_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
        "${launcher[@]}" >&2
fi
cmake --build "$dir" --target velta-host RDevolucaoProdutoDestino -j"$(nproc)" >&2
(cd "$dir" && cpack -G DEB >&2)
ls "$dir"/velta_*.deb
