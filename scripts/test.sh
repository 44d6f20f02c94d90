#!/usr/bin/env bash
# Installs what is missing, builds, starts a private PostgreSQL cluster and runs every test on
# both database backends. Extra arguments go to ctest (e.g. -R translator).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# The sources keep one format (.clang-format); scripts/format.sh fixes what this finds.
scripts/format.sh --check
scripts/build.sh
pgdir="$(mktemp -d /tmp/velta-pg.XXXXXX)"
# Each backend's schema and demo are built once per run; every test case gets its own copy.
VELTA_TEST_TEMPLATES="$(mktemp -d /tmp/velta-templates.XXXXXX)"
trap 'scripts/pg-cluster.sh stop "$pgdir"; rm -rf "$VELTA_TEST_TEMPLATES"' EXIT
VELTA_TEST_PG="$(scripts/pg-cluster.sh start "$pgdir")"
# The users' locale: decimal comma, thousands dot. Files and SQL must not change with it.
export LC_ALL=pt_BR.UTF-8
export VELTA_TEST_PG VELTA_TEST_TEMPLATES VELTA_REQUIRE_PG=1 QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600 "$@"
