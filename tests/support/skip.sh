# Sourced by the test scripts. A script that cannot run here ends as skipped,
# with its reason, through exit code 77, which CTest counts as a skip
# (tests/QuillowTest.cmake); the reason names what the machine lacks the way
# the QtTest programs do (tests/support/skips.h), "needs NAME: why".

# skip_test REASON
skip_test() {
  echo "Skipped: $*"
  exit 77
}

# needs NAME PROGRAM...: skipped for want of NAME unless every PROGRAM is on PATH.
needs() {
  local name="$1" program
  shift
  for program in "$@"; do
    command -v "$program" >/dev/null 2>&1 ||
      skip_test "needs $name: $program is not installed (scripts/test.sh installs it)"
  done
}
