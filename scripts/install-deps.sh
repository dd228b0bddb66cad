#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Idempotent: apt-get runs only when a
# package is missing. Python 3.12 and 3.6 come from the machine's /root/.pyenv/versions.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config clang libclang-rt-14-dev
  pybind11-dev liblua5.2-dev lua5.2 libluabind-dev
  libboost-dev libboost-thread-dev libboost-filesystem-dev libboost-date-time-dev libboost-system-dev
  liblog4cxx-dev libbson-dev libfmt-dev libsqlite3-dev zlib1g-dev libdeflate-dev tzdata
  libssl-dev libseccomp-dev libgtest-dev libgmock-dev libbenchmark-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

for v in 3.12 3.6; do
  if ! ls -d /root/.pyenv/versions/"$v".* >/dev/null 2>&1; then
    echo "install-deps: Python $v not found under /root/.pyenv/versions" >&2
    exit 1
  fi
done
