#!/usr/bin/env bash
# Runs the README's two commands on a minimal Debian 12, as on a new user's
# machine: makes a minbase root with mmdebstrap from the Debian archive that
# apt is configured with here, clones this repository's committed state into
# it and runs there, as root, with no display and the C locale:
#   bash scripts/run.sh            which must stop and name the command below
#   bash scripts/run.sh --virtual  until its window runs on its own Xvfb
#   bash scripts/test.sh
# For use before a release and whenever scripts/install-deps.sh changes; it
# takes long (the root, two full builds, every test), so CI does not run it.
# Needs root and mmdebstrap. The root is removed afterwards.
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }

# The archive lines for bookworm, its updates and its security archive, from
# apt's sources (deb822 .sources files or one-line .list files), main only.
archive_lines() {
  local sources=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources)
  local existing=()
  for f in "${sources[@]}"; do [ -f "$f" ] && existing+=("$f"); done
  ((${#existing[@]})) || return 0
  awk '
    FNR == 1 { flush() }
    function emit(uri, suite) {
      if (suite ~ /^bookworm(-updates|-security)?$/ && !seen[uri " " suite]++) print "deb " uri " " suite " main"
    }
    FILENAME ~ /\.sources$/ {
      if ($0 ~ /^[ \t]*$/) { flush(); next }
      if (tolower($1) == "types:") types = $0
      else if (tolower($1) == "uris:") { uris = ""; for (i = 2; i <= NF; i++) uris = uris " " $i }
      else if (tolower($1) == "suites:") { suites = ""; for (i = 2; i <= NF; i++) suites = suites " " $i }
      next
    }
    $1 == "deb" {
      i = 2
      if ($i ~ /^\[/) while ($i !~ /\]$/) i++
      if ($i ~ /^\[/ || $i ~ /\]$/) i++
      emit($i, $(i + 1))
    }
    function flush(   u, s, nu, ns, i, j) {
      if (types ~ /(^|[ \t])deb([ \t]|$)/) {
        nu = split(uris, u); ns = split(suites, s)
        for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++) emit(u[i], s[j])
      }
      types = uris = suites = ""
    }
    END { flush() }
  ' "${existing[@]}"
}

# Inside the root (mmdebstrap's customize hook, with /proc, /sys and /dev
# mounted): the README's commands on a clean clone in /root/tessarin.
in_root() {
  local root=$1 repo=$2 commit=$3
  git clone --quiet --no-hardlinks "$repo" "$root/root/tessarin"
  git -C "$root/root/tessarin" checkout --quiet --detach "$commit"
  # X servers also listen on abstract sockets, which the root shares with this
  # machine: the displays in use here are taken there too.
  cp -a /tmp/.X*-lock "$root/tmp/" 2>/dev/null || true

  # A login shell's environment on a fresh machine: no display, no locale.
  run() { chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb PATH=/usr/sbin:/usr/bin:/sbin:/bin \
            bash -c "cd /root/tessarin && $1"; }

  echo "== bash scripts/run.sh (no display)"
  local advice
  if advice=$(run 'bash scripts/run.sh' 2>&1); then fail "run.sh went on without a display"; fi
  echo "$advice"
  grep -qF 'bash scripts/run.sh --virtual' <<<"$advice" || fail "run.sh does not name 'bash scripts/run.sh --virtual'"

  echo "== bash scripts/run.sh --virtual"
  local log=$root/root/run.log group
  setsid bash -c "$(declare -f run); root=$root; run 'bash scripts/run.sh --virtual'" >"$log" 2>&1 &
  group=$!
  until pgrep -g "$group" -x tessarin >/dev/null; do
    kill -0 "$group" 2>/dev/null || { cat "$log"; fail "run.sh --virtual ended before the window started"; }
    sleep 5
  done
  sleep 10  # the window has started, shown itself and waits for the user
  pgrep -g "$group" -x tessarin >/dev/null || { cat "$log"; fail "the window ended by itself"; }
  kill -- -"$group"
  wait "$group" || true
  tail -n 5 "$log"
  echo "the window ran on its own virtual X server"

  echo "== bash scripts/test.sh"
  run 'bash scripts/test.sh'
}

if [ "${1:-}" = --in-root ]; then
  shift
  in_root "$@"
  exit
fi

((EUID == 0)) || fail "mmdebstrap needs root: sudo bash $0"
command -v mmdebstrap >/dev/null || fail "mmdebstrap is not installed (apt-get install mmdebstrap)"
repo=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$repo" rev-parse HEAD)
git -C "$repo" diff --quiet HEAD || echo "Note: uncommitted changes are not part of the check." >&2
mapfile -t mirrors < <(archive_lines)
((${#mirrors[@]})) || fail "apt's sources name no bookworm archive"

root=$(mktemp -d /var/tmp/tessarin-fresh-root.XXXXXX)
trap 'rm -rf "$root"' EXIT
rmdir "$root"  # mmdebstrap makes the folder itself
start=$SECONDS
printf 'Making a minimal Debian 12 root from:\n'; printf '  %s\n' "${mirrors[@]}"
mmdebstrap --quiet --variant=minbase --mode=root \
  --customize-hook="bash '$repo/scripts/fresh-root-check.sh' --in-root \"\$1\" '$repo' $commit" \
  bookworm "$root" "${mirrors[@]}"
echo "fresh-root check passed for $commit in $(((SECONDS - start) / 60)) min"
