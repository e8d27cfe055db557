#pragma once
#include <QString>
#include <QtTest>

// A case that cannot run here for want of something the machine lacks says
// which thing before why: "needs NAME: why". CTest then counts the whole
// program as skipped, never as passed (tests/QuillowTest.cmake), the test
// command's summary lists it, and where every such thing is installed (on CI,
// see TEST_CAPABILITIES in scripts/common.sh) the run fails on it.
// NAME is one word: tmpfs, unshare, firefox, chromium, strace, fuse...
// A skip that is no want of the machine's (a case run elsewhere, another
// platform's) is a plain QSKIP with its reason.
#define QUILLOW_SKIP_WITHOUT(name, why) QSKIP(qPrintable(skipWithout(QStringLiteral(name), why)))

// The reason such a skip gives, for a name known only as the test runs.
inline QString skipWithout(const QString &name, const QString &why)
{
    return QStringLiteral("needs ") + name + QStringLiteral(": ") + why;
}
