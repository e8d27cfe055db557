#!/usr/bin/python3
"""Lists the skipped tests of CTest's JUnit reports (ctest --output-junit),
each with its reasons.

    skipped_tests.py [--fail-on 'NAME NAME...'] REPORT.xml...

A test's reasons are the lines its skipped cases print: QtTest's
"SKIP   : Class::case() why" and a script's "Skipped: why"
(tests/support/skip.sh). Tests that passed with some cases skipped are
listed too, as far as CTest kept their output. A reason that starts
"needs NAME: " is the want of something the machine lacks
(tests/support/skips.h); with --fail-on, a skip for want of one of the NAMEs
given ends this with status 1: those are installed where the run is made,
and a test that skips for want of one has hidden its case.
"""
import argparse
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

QTEST_SKIP = re.compile(r'^SKIP   : (.*)$', re.MULTILINE)
SCRIPT_SKIP = re.compile(r'^Skipped: (.*)$', re.MULTILINE)
# After the case's name and its row, or at the start of a script's reason.
WANT = re.compile(r'(?:^|\) )needs ([a-z0-9-]+): ')


def skipped_in(report):
    """(run, test, how, reasons) of each test of REPORT that skipped, or passed with skips."""
    run = os.path.splitext(os.path.basename(report))[0]
    for case in ElementTree.parse(report).getroot().iter('testcase'):
        status = case.get('status', 'run')
        out = case.findtext('system-out') or ''
        reasons = [line.strip() for line in QTEST_SKIP.findall(out) + SCRIPT_SKIP.findall(out)]
        if status == 'notrun':
            how = 'skipped'
            if not reasons:
                skipped = case.find('skipped')
                message = skipped.get('message', '') if skipped is not None else ''
                reasons = [f'no reason given ({message})' if message else 'no reason given']
        elif reasons:
            how = 'failed, with skips' if status == 'fail' else 'passed, with skips'
        else:
            continue
        yield run, case.get('name', '?'), how, reasons


def wants(reasons):
    for reason in reasons:
        found = WANT.search(reason)
        if found:
            yield found.group(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--fail-on', default='', metavar='NAMES', help='names, separated by spaces')
    parser.add_argument('reports', nargs='+')
    args = parser.parse_args()
    listed = []
    for report in args.reports:
        try:
            listed.extend(skipped_in(report))
        except (OSError, ElementTree.ParseError) as error:
            print(f'{report}: {error}', file=sys.stderr)
    missing = {}
    for run, name, how, reasons in listed:
        print(f'{run:4s} {name} ({how})')
        for reason in reasons:
            print(f'       {reason}')
        for want in wants(reasons):
            if want in args.fail_on.split():
                missing.setdefault(want, []).append(f'{run} {name}')
    if not listed:
        print('none')
    if missing:
        print('Missing here, though installed for the tests, so the run fails:')
        for want, tests in sorted(missing.items()):
            print(f'  {want}: {", ".join(tests)}')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
