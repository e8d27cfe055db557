#!/usr/bin/env bash
# Installs what is missing, builds with Qt 5 and Qt 6 and runs every test:
# the engine-facing ones also on the other Debian 12 engine version and on
# the newest engine Debian has, as variants in the same CTest run (see
# tests/QuillowTest.cmake), and makes and checks the Debian package from the
# Qt 5 tree, then the Windows program under wine (scripts/windows.sh). Ends
# with the time of each stage, the ten slowest tests and every test that
# skipped, with its reasons. On CI (CI set, as .ci/run sets it) a skip for
# want of what this script provides (TEST_CAPABILITIES) fails the run: there
# it would hide the case that needs it.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

timing="$REPO/build/timing"
rm -rf "$timing" && mkdir -p "$timing"
# stage NAME: ends the stage before (if any) and starts NAME; the wall time
# and the CPU time of the commands it ran (user + system, of every process
# they waited for) go to build/timing/stages.
stage_name="" stage_wall=0 stage_cpu=0
cpu_ticks() { awk '{ print $16 + $17 }' "/proc/$$/stat"; }
stage() {
  local now cpu
  now="$(date +%s)" cpu="$(cpu_ticks)"
  if [ -n "$stage_name" ]; then
    printf '%s\t%d\t%d\n' "$stage_name" $((now - stage_wall)) $(((cpu - stage_cpu) / $(getconf CLK_TCK))) >> "$timing/stages"
  fi
  stage_name="$1" stage_wall="$now" stage_cpu="$cpu"
  [ -z "$1" ] || echo "=== $1 ==="
}
summary() {
  local status=$?
  stage ""
  echo "=== Time of each stage (wall, CPU of all its processes) ==="
  awk -F'\t' '{ printf "%-28s %4d:%02d  %4d:%02d\n", $1, $2 / 60, $2 % 60, $3 / 60, $3 % 60; w += $2; c += $3 }
              END { printf "%-28s %4d:%02d  %4d:%02d\n", "total", w / 60, w % 60, c / 60, c % 60 }' "$timing/stages"
  echo "=== The ten slowest tests ==="
  /usr/bin/python3 "$REPO/tests/support/slowest_tests.py" 10 "$timing"/*.xml || true
  echo "=== Skipped tests ==="
  local strict=()
  case "${CI:-}" in
    "" | 0 | false) ;;
    *) strict=(--fail-on "${TEST_CAPABILITIES[*]}") ;;
  esac
  /usr/bin/python3 "$REPO/tests/support/skipped_tests.py" "${strict[@]}" "$timing"/*.xml || status=$((status ? status : 1))
  exit $status
}
trap summary EXIT

stage "install"
install_missing
install_locales
# Every program the tests start updates its engine from loopback only: where
# nothing listens, unless a test serves releases of its own.
export QUILLOW_ENGINE_RELEASES=http://127.0.0.1:9/no-release-host
export QUILLOW_DENO_RELEASES=http://127.0.0.1:9/no-release-host
# What the tests fetch (the other engine versions, deno) is fetched by CTest
# fixtures into one folder for both trees.
inputs=(-DQUILLOW_TEST_INPUTS="$REPO/build/test-inputs")
# Tests at once: one a core, at least two, at most eight. Most of a test's
# time is waiting on its site, its engine and ffmpeg, so two cores run two
# well; eight is as many as have been run together on a larger machine.
test_jobs() {
  local cores
  cores="$(nproc)"
  echo $((cores < 2 ? 2 : cores > 8 ? 8 : cores))
}
# tests_in TREE NAME: one CTest run of every test in TREE, with a JUnit report
# that keeps the whole output of the tests that passed too (all of it is
# some 2 MB), so that the summary finds the cases they skipped.
tests_in() {
  (cd "$1" && ctest --output-on-failure -j"$(test_jobs)" --timeout 600 --test-output-size-passed 1048576 \
                    --output-junit "$timing/$2.xml")
}

stage "Qt 5 build"
# Tests and benchmarks on, even where run.sh configured the same folder
# without them; with the flags of the package, which is made from this tree.
mapfile -t flags < <(package_flags)
# The engine variants as the machine allows (see QUILLOW_TEST_ENGINES).
build 5 "$REPO/build/qt5" -DQUILLOW_BUILD_TESTS=ON -DQUILLOW_BUILD_BENCH=ON "${inputs[@]}" "${flags[@]}" \
  -UQUILLOW_TEST_ENGINES
stage "Qt 5 tests"
tests_in "$REPO/build/qt5" qt5

stage "Debian package"
bash "$REPO/scripts/package.sh" "$REPO/build/qt5"
bash "$REPO/tests/packaging/check_package.sh" "$REPO/build/package" "$REPO/build/qt5"

stage "Qt 6 build"
# The engine variants ran on Qt 5; here the tests run once, on the system's engine.
build 6 "$REPO/build/qt6" -DQUILLOW_BUILD_TESTS=ON -DQUILLOW_BUILD_BENCH=ON "${inputs[@]}" -DQUILLOW_TEST_ENGINES= \
  "$NO_DEBUG_INFO_FLAGS"
stage "Qt 6 tests"
tests_in "$REPO/build/qt6" qt6

stage "Windows"
# The Windows program cross-built with mingw-w64 against a Qt for Windows
# kept outside the clone, its tests under wine, the zip and the installer
# (scripts/windows.sh). The first run on a machine builds that Qt.
bash "$REPO/scripts/windows.sh"
