#!/usr/bin/python3
"""Lists the skipped tests of CTest's JUnit reports (ctest --output-junit),
each with its reasons.

    skipped_tests.py [--fail-on 'NAME NAME...'] REPORT.xml...

A test's reasons are the lines its skipped cases print: QtTest's
"SKIP   : Class::case() why", a script's "Skipped: why"
(tests/support/skip.sh) and unittest's "case (Class.case) ... skipped 'why'"
(tests/support/run_unittest.py). Tests that passed with some cases skipped
are listed too, as far as CTest kept their output. A reason that starts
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

# A skipped case's line in each kind of test's output: the case, the reason.
SKIPS = [
    re.compile(r'^SKIP   : (?P<case>.*?\)) (?P<why>.*)$', re.MULTILINE),
    re.compile(r'^Skipped: (?P<case>)(?P<why>.*)$', re.MULTILINE),
    re.compile(r'^(?P<case>\S+ \(.*?\)) \.\.\. skipped [\'"](?P<why>.*)[\'"]$', re.MULTILINE),
]
WANT = re.compile(r'needs ([a-z0-9-]+): ')


def skips_in(out):
    """(case, why) of each skipped case in a test's output."""
    for pattern in SKIPS:
        for found in pattern.finditer(out):
            yield found.group('case'), found.group('why').strip()


def skipped_in(report):
    """(run, test, how, skips) of each test of REPORT that skipped, or ran with skips."""
    run = os.path.splitext(os.path.basename(report))[0]
    for case in ElementTree.parse(report).getroot().iter('testcase'):
        status = case.get('status', 'run')
        skips = list(skips_in(case.findtext('system-out') or ''))
        if status == 'notrun':
            how = 'skipped'
            if not skips:
                skipped = case.find('skipped')
                message = skipped.get('message', '') if skipped is not None else ''
                skips = [('', f'no reason given ({message})' if message else 'no reason given')]
        elif skips:
            how = 'failed, with skips' if status == 'fail' else 'passed, with skips'
        else:
            continue
        yield run, case.get('name', '?'), how, skips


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
    for run, name, how, skips in listed:
        print(f'{run:4s} {name} ({how})')
        for case, why in skips:
            print(f'       {case} {why}' if case else f'       {why}')
            want = WANT.match(why)
            if want and want.group(1) in args.fail_on.split():
                missing.setdefault(want.group(1), []).append(f'{run} {name}')
    if not listed:
        print('none')
    if missing:
        print('Missing here, though installed for the tests, so the run fails:')
        for want, tests in sorted(missing.items()):
            print(f'  {want}: {", ".join(sorted(set(tests)))}')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
