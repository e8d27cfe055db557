#!/usr/bin/python3
"""Prints the N slowest tests of CTest's JUnit reports (ctest --output-junit).

    slowest_tests.py N REPORT.xml...

Each line: the time, the report's name (its file name without .xml) and the
test, and the status CTest gave it.
"""
import os
import sys
import xml.etree.ElementTree as ElementTree


def cases(report):
    run = os.path.splitext(os.path.basename(report))[0]
    for case in ElementTree.parse(report).getroot().iter('testcase'):
        status = case.get('status', 'run')
        yield float(case.get('time', '0') or 0), run, case.get('name', '?'), status


def main():
    count = int(sys.argv[1])
    found = []
    for report in sys.argv[2:]:
        try:
            found.extend(cases(report))
        except (OSError, ElementTree.ParseError) as error:
            print(f'{report}: {error}', file=sys.stderr)
    for seconds, run, name, status in sorted(found, reverse=True)[:count]:
        print(f'{int(seconds) // 60:4d}:{int(seconds) % 60:02d}  {run:4s} {name} ({status})')


if __name__ == '__main__':
    main()
