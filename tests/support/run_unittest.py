#!/usr/bin/python3
"""Runs a file of unittest cases and ends the way CTest counts a test.

    run_unittest.py TESTS.py

Every case's line goes to standard error, a skip's with its reason, where
the test command's summary reads it. Ends with 0 when the cases passed (some
may have skipped), 1 when one failed or none ran, and 77, which CTest counts
as a skip (tests/QuillowTest.cmake), when every case skipped or one skipped
for want of something the machine lacks ("needs NAME: why", as in
tests/support/skips.h): a test that could not do its part here has not passed.
"""
import importlib
import os
import re
import sys
import unittest

WANT = re.compile(r'needs [a-z0-9-]+: ')


def main():
    path = os.path.abspath(sys.argv[1])
    sys.path.insert(0, os.path.dirname(path))
    name = os.path.splitext(os.path.basename(path))[0]
    # Its folder is first on the path, so the file is imported by its name.
    module = importlib.import_module(name)
    suite = unittest.defaultTestLoader.loadTestsFromModule(module)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if not result.wasSuccessful() or result.testsRun == 0:
        return 1
    wanting = [why for _, why in result.skipped if WANT.match(why)]
    return 77 if wanting or len(result.skipped) == result.testsRun else 0


if __name__ == '__main__':
    sys.exit(main())
