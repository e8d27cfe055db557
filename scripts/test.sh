#!/usr/bin/env bash
# Installs what is missing, builds with Qt 5 and Qt 6 and runs every test;
# the engine-facing ones again against the other Debian 12 engine version
# and against the newest engine Debian has.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing
install_locales
other_engine_path="$(other_engine "$REPO/build/engines")" || exit 1
# The engine update's tests build a release from the newest Debian engine and
# serve deno made from its npm package.
QUILLOW_TEST_NEWEST_ENGINE="$(newest_engine "$REPO/build/engines" || true)"
QUILLOW_TEST_DENO_ZIP="$(test_deno_zip "$REPO/build/deno" || true)"
export QUILLOW_TEST_NEWEST_ENGINE QUILLOW_TEST_DENO_ZIP
# Every program the tests start updates its engine from loopback only: where
# nothing listens, unless a test serves releases of its own.
export QUILLOW_ENGINE_RELEASES=http://127.0.0.1:9/no-release-host
export QUILLOW_DENO_RELEASES=http://127.0.0.1:9/no-release-host
# The engine-facing tests run again on the newest engine, and those that hand
# a JavaScript runtime to the engine use a real deno.
newest_engine_path="$QUILLOW_TEST_NEWEST_ENGINE"
[ -n "$newest_engine_path" ] || { echo "No newest engine to run the engine tests on (see the messages above)" >&2; exit 1; }
QUILLOW_TEST_DENO="$(deno_runtime "$REPO/build/tools/deno")" || exit 1
export QUILLOW_TEST_DENO

echo "=== Qt 5 build ==="
# Tests and benchmarks on, even where run.sh configured the same folder without them.
build 5 "$REPO/build/qt5" -DQUILLOW_BUILD_TESTS=ON -DQUILLOW_BUILD_BENCH=ON
echo "=== Qt 5 tests ==="
(cd "$REPO/build/qt5" && ctest --output-on-failure -j2 --timeout 600)
if [ -n "$other_engine_path" ]; then
  echo "=== Qt 5 engine tests, engine from $other_engine_path ==="
  (cd "$REPO/build/qt5" && QUILLOW_ENGINE_PATH="$other_engine_path" ctest --output-on-failure -j2 --timeout 600 -L engine)
else
  echo "=== apt knows no other engine version: the engine tests ran once ==="
fi
echo "=== Qt 5 engine tests, newest engine from $newest_engine_path ==="
(cd "$REPO/build/qt5" && QUILLOW_ENGINE_PATH="$newest_engine_path" ctest --output-on-failure -j2 --timeout 600 -L engine)

echo "=== Debian package ==="
bash "$REPO/scripts/package.sh"
bash "$REPO/tests/packaging/check_package.sh"

echo "=== Qt 6 build ==="
build 6 "$REPO/build/qt6" -DQUILLOW_BUILD_TESTS=ON -DQUILLOW_BUILD_BENCH=ON
echo "=== Qt 6 tests ==="
(cd "$REPO/build/qt6" && ctest --output-on-failure -j2 --timeout 600)
