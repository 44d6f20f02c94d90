#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds, runs and tests with. Idempotent.
# Usage: scripts/deps.sh [--bench]
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config
      qt6-base-dev qt6-qpa-plugins libqt6sql6-sqlite libqt6sql6-psql
      libsqlite3-dev libpq-dev libxlsxwriter-dev libminizip-dev fonts-liberation fonts-dejavu-core fonts-urw-base35 locales
      libgtest-dev libgmock-dev libbenchmark-dev
      postgresql postgresql-client
      poppler-utils python3 python3-openpyxl xvfb xauth
      python3-zeep qt6-translations-l10n libc-l10n gsoap libgsoap-dev
      libharfbuzz-dev zlib1g-dev tzdata libxml2-dev clang-format)
# The benchmarks' other sides (cairo's PDF surface, ReportLab): only with --bench.
if [ "${1:-}" = --bench ]; then
  pkgs+=(libcairo2-dev python3-reportlab)
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi
# The users' locale, and one more with a decimal comma: the tests run under them.
for loc in pt_BR.UTF-8 tr_TR.UTF-8; do
  if ! locale -a 2>/dev/null | grep -qix "${loc/UTF-8/utf8}"; then
    sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo sed -i "s/^# *${loc} UTF-8/${loc} UTF-8/" /etc/locale.gen
    grep -q "^${loc} UTF-8" /etc/locale.gen || echo "${loc} UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
    $sudo locale-gen >&2
  fi
done
