#!/usr/bin/env bash
# Whether the scripts see a configured backports suite, read from apt's own
# configuration in one-line and deb822 form, on a private apt configuration.
set -uo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$repo/scripts/common.sh"
set +e
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# case NAME EXPECTED(yes|no) FILE-NAME CONTENT
case_() {
  local name="$1" expected="$2" file="$3" content="$4" got
  rm -rf "$work/etc" && mkdir -p "$work/etc/sources.list.d"
  : > "$work/etc/sources.list"
  printf '%s\n' "$content" > "$work/etc/$file"
  printf 'Dir::Etc::sourcelist "%s";\nDir::Etc::sourceparts "%s";\n' \
    "$work/etc/sources.list" "$work/etc/sources.list.d" > "$work/apt.conf"
  if APT_CONFIG="$work/apt.conf" suite_configured bookworm-backports; then got=yes; else got=no; fi
  if [ "$got" = "$expected" ]; then echo "ok   $name"; else echo "FAIL $name: got $got"; failures=$((failures + 1)); fi
}

case_ "one-line entry in sources.list" yes sources.list \
  "deb http://deb.debian.org/debian bookworm-backports main"
case_ "one-line entry with options" yes sources.list.d/bpo.list \
  "deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm-backports main contrib"
case_ "deb822 file with several suites" yes sources.list.d/debian.sources \
  "Types: deb deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates bookworm-backports
Components: main"
case_ "deb822 field names in any case" yes sources.list.d/debian.sources \
  "types: deb
uris: http://deb.debian.org/debian
suites: bookworm-backports
components: main"
case_ "deb822 stanza switched off" no sources.list.d/debian.sources \
  "Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm-backports
Components: main
Enabled: no"
case_ "deb822 source packages only" no sources.list.d/debian.sources \
  "Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm-backports
Components: main"
case_ "commented out" no sources.list \
  "# deb http://deb.debian.org/debian bookworm-backports main"
case_ "source packages only" no sources.list \
  "deb-src http://deb.debian.org/debian bookworm-backports main"
case_ "only the release" no sources.list \
  "deb http://deb.debian.org/debian bookworm main"
case_ "a file apt does not read" no sources.list.d/bpo.list.disabled \
  "deb http://deb.debian.org/debian bookworm-backports main"
exit $((failures > 0))
