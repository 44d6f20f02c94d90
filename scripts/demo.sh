#!/usr/bin/env bash
# Quick start: installs what is missing, builds, creates the SQLite demo database when it is
# absent and opens the report window through velta-host. Extra arguments go to velta-host.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
exec build/bin/velta-host "$@"
