#!/usr/bin/env bash
# What install_missing in scripts/common.sh asks apt for, with apt, dpkg,
# sudo and id replaced by stand-ins that only write down how they were
# called: nothing is installed, and no network is used.
set -uo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# stand-ins INSTALLED(all|some) UID NPM(yes|no)
stand_ins() {
  local installed="$1" uid="$2" npm="$3" bin="$work/bin"
  rm -rf "$bin" "$work/calls" && mkdir -p "$bin"
  for tool in grep cat; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
  # dpkg-query -W -f='${Status}' NAME: every package but python3-fusepy with "some".
  cat > "$bin/dpkg-query" <<SCRIPT
#!/bin/bash
[ "$installed" = some ] && [ "\${@: -1}" = python3-fusepy ] && exit 1
printf 'install ok installed'
SCRIPT
  printf '#!/bin/bash\necho %s\n' "$uid" > "$bin/id"
  printf '#!/bin/bash\necho "sudo $*" >> "%s"\n' "$work/calls" > "$bin/sudo"
  printf '#!/bin/bash\necho "apt-get $*" >> "%s"\n' "$work/calls" > "$bin/apt-get"
  [ "$npm" = yes ] && printf '#!/bin/bash\n' > "$bin/npm"
  chmod +x "$bin"/*
}

# case NAME INSTALLED UID NPM MODE EXPECTED-CALLS...
case_() {
  local name="$1" installed="$2" uid="$3" npm="$4" mode="$5" status expected got
  shift 5
  stand_ins "$installed" "$uid" "$npm"
  expected="$(printf '%s\n' "$@")"
  # The engine's own step is tested elsewhere (apt_sources_cases.sh).
  got="$(bash -c 'source "$1/scripts/common.sh"; install_engine() { :; }; PATH="$2"; install_missing $3' \
           case "$repo" "$work/bin" "$mode" 2>&1 >/dev/null)"
  status=$?
  if [ $status -ne 0 ]; then
    echo "FAIL $name: install_missing ended with $status: $got"; failures=$((failures + 1)); return
  fi
  got="$(cat "$work/calls" 2>/dev/null)"
  if [ "$got" = "$expected" ]; then echo "ok   $name"; else
    printf 'FAIL %s\n  expected:\n%s\n  got:\n%s\n' "$name" "$expected" "$got"; failures=$((failures + 1)); fi
}

npm_sudo="sudo apt-get install -y --no-install-recommends npm"
case_ "all installed, npm missing, not root: npm with sudo" all 1000 no "" "$npm_sudo"
case_ "all installed, npm missing, root: npm without sudo" all 0 no "" \
  "apt-get install -y --no-install-recommends npm"
case_ "one package missing, npm missing, not root" some 1000 no "" \
  "sudo apt-get update" "sudo apt-get install -y --no-install-recommends python3-fusepy" "$npm_sudo"
case_ "all installed, npm there: nothing asked" all 1000 yes ""
case_ "run only: npm is not needed" all 1000 no run
case_ "windows only: npm is not needed" all 1000 no windows
exit $((failures > 0))
