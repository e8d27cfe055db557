#!/usr/bin/env bash
# How CTest counts a skip, with the rule every test is declared with
# (tests/QuillowTest.cmake): a project of probes in a folder of its own, run
# by a CTest of its own, and its report read by the test command's summary.
# Usage: skip_counting.sh PROBE CMAKE CTEST PYTHON (the probe: tests/support/skipprobe.cpp)
set -euo pipefail
tests="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
probe="$(realpath "$1")" cmake="$2" ctest="$3" python="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

printf '#!/usr/bin/env bash\nsource "%s/support/skip.sh"\nneeds nothing-such no-such-program-here\necho ran\n' \
  "$tests" > "$work/lacking.sh"
printf '#!/usr/bin/env bash\nexit 1\n' > "$work/failing.sh"
chmod +x "$work/lacking.sh" "$work/failing.sh"
# The QtTest probe's cases as unittest ones.
cat > "$work/probe.py" <<'PYTHON'
import os
import unittest


class Probe(unittest.TestCase):
    pass


def case(outcome):
    def run(self):
        if outcome == 'skip':
            self.skipTest('this case runs elsewhere')
        if outcome == 'needs':
            self.skipTest('needs tmpfs: a small tmpfs cannot be mounted here')
        self.assertEqual(outcome, 'pass')
    return run


for number, outcome in enumerate(os.environ['QUILLOW_PROBE_CASES'].split(','), 1):
    setattr(Probe, f'test_{number}', case(outcome))
PYTHON
cat > "$work/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.19)
project(skip_counting NONE)
enable_testing()
# One engine variant, "probe", whose engine input is made here (as nothing).
set(QUILLOW_TEST_ENGINES probe)
add_test(NAME input_probe_engine COMMAND \${CMAKE_COMMAND} -E true)
include("$tests/QuillowTest.cmake")
set(Python3_EXECUTABLE "$python")
foreach(mix pass skip,skip pass,skip pass,needs needs,fail)
  string(REPLACE "," "_" name "\${mix}")
  quillow_add_test(probe_\${name} COMMAND "$probe" ENVIRONMENT QUILLOW_PROBE_CASES=\${mix})
  quillow_add_test(python_\${name} COMMAND "$python" "$tests/support/run_unittest.py" "$work/probe.py"
    ENVIRONMENT QUILLOW_PROBE_CASES=\${mix})
endforeach()
quillow_add_test(variant COMMAND "$probe" ENGINE ENVIRONMENT QUILLOW_PROBE_CASES=pass,needs)
quillow_add_test(script_lacking COMMAND "$work/lacking.sh")
quillow_add_test(script_failing COMMAND "$work/failing.sh")
CMAKE
"$cmake" -S "$work" -B "$work/build" > "$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
(cd "$work/build" && "$ctest" --output-junit "$work/probes.xml" > "$work/ctest.log" 2>&1) || true

failures=0
expect() { # expect TEST STATUS
  local got
  got="$(python3 -c 'import sys, xml.etree.ElementTree as E
for c in E.parse(sys.argv[1]).getroot().iter("testcase"):
    if c.get("name") == sys.argv[2]: print(c.get("status"))' "$work/probes.xml" "$1")"
  if [ "$got" = "$2" ]; then echo "ok: $1 $2"; else echo "FAIL: $1 is '$got', not $2"; failures=$((failures + 1)); fi
}
for kind in probe python; do
  expect ${kind}_pass run
  expect ${kind}_skip_skip notrun      # every case skipped
  expect ${kind}_pass_skip run         # a plain skip beside a pass
  expect ${kind}_pass_needs notrun     # a case the machine cannot run
  expect ${kind}_needs_fail fail       # a failure beside it still fails
done
expect variant notrun
expect variant@probe notrun
expect script_lacking notrun
expect script_failing fail

summary() { # summary OUTPUT_FILE NAME...: the summary's status
  python3 "$tests/support/skipped_tests.py" --fail-on "${*:2}" "$work/probes.xml" > "$1" 2>&1 && echo 0 || echo $?
}
said() { grep -qF -- "$2" "$1" || { echo "FAIL: the summary does not say '$2':"; cat "$1"; failures=$((failures + 1)); }; }
[ "$(summary "$work/lax" firefox)" = 0 ] || { echo "FAIL: no firefox skip, yet the summary fails"; failures=$((failures + 1)); }
said "$work/lax" "probe_pass_needs (skipped)"
said "$work/lax" "SkipProbe::outcome(2) needs tmpfs: a small tmpfs cannot be mounted here"
said "$work/lax" "variant@probe (skipped)"
said "$work/lax" "probe_pass_skip (passed, with skips)"
said "$work/lax" "SkipProbe::outcome(2) this case runs elsewhere"
said "$work/lax" "script_lacking (skipped)"
said "$work/lax" "needs nothing-such: no-such-program-here is not installed"
said "$work/lax" "python_pass_skip (passed, with skips)"
said "$work/lax" "test_2 (probe.Probe.test_2) this case runs elsewhere"
[ "$(summary "$work/strict" firefox tmpfs)" = 1 ] || { echo "FAIL: a tmpfs skip, yet the summary passes"; failures=$((failures + 1)); }
said "$work/strict" "tmpfs: probes probe_needs_fail, probes probe_pass_needs, probes python_needs_fail, probes python_pass_needs"
[ "$failures" -eq 0 ] || { cat "$work/ctest.log"; exit 1; }
echo "skips counted as skips"
