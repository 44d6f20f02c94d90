#!/usr/bin/env bash
# Quick start: installs what is missing, builds, creates the SQLite demo database when it is
# absent and opens the report window through velta-host. Extra arguments go to velta-host.
# Without a display (no DISPLAY or WAYLAND_DISPLAY) and without arguments it writes the demo's
# analytic report as a PDF instead and says where it is.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
if [[ $# -eq 0 && -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  out="${VELTA_DEMO_PDF:-$PWD/velta-demo-report.pdf}"
  echo "demo.sh: no display; writing the demo report as PDF" >&2
  build/bin/velta-host report --layout analitico --quebra D --de 01/06/2026 --ate 14/12/2026 \
    --pdf "$out" >/dev/null
  echo "demo.sh: the report is in $out"
  exit 0
fi
exec build/bin/velta-host "$@"
