#!/usr/bin/env bash
# Installs every Debian package the build, the application and the tests need.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
packages=$(grep -hv '^\s*#' "$here"/packages/*.txt | tr -s ' \n' '\n' | sed '/^$/d' | sort -u)
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
# shellcheck disable=SC2086
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends $packages
