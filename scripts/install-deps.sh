#!/usr/bin/env bash
# Installs the Debian packages that building, running, testing and packaging
# need, on top of a minimal Debian 12 (scripts/fresh-root-check.sh proves the
# list there). Quick when everything is there: apt-get runs only for what is
# missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev fonts-ipafont-gothic xvfb xauth
  qt6-translations-l10n
  libgtest-dev libgmp-dev libssl-dev openssl libbenchmark-dev
  age openssh-client
  # The package: dpkg-shlibdeps and file find its library dependencies; the
  # packaging tests validate it (lintian), its menu entry, its AppStream data
  # and its file types (update-mime-database, gio).
  dpkg-dev file lintian desktop-file-utils appstream shared-mime-info libglib2.0-bin
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})) && ((EUID != 0)); then
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Installing them needs root; run:  sudo bash scripts/install-deps.sh${*:+ $*}" >&2
  echo "and then this command again." >&2
  exit 1
fi
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
