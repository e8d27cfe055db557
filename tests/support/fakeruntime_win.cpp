/*
 * Copies the prebuilt program under the runtime's name and writes its instructions beside it.
 */
#include "support/fakeruntime.h"
#include <QDir>
#include <QFile>

// The program reads what to do from "<its name>.answer" beside it.
bool makeFakeRuntime(const QString &folder, const QString &program, const QString &answer, int status, bool hangs)
{
    QDir().mkpath(folder);
    const QString base = folder + QLatin1Char('/') + program;
    // QFile::copy() does not overwrite, so a second runtime of the same name in one folder gives
    // false.
    if (!QFile::copy(QStringLiteral(QUILLOW_FAKE_RUNTIME), base + QStringLiteral(".exe")))
        return false;
    QFile file(base + QStringLiteral(".answer"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray first = hangs ? QByteArray("hang") : QByteArray::number(status);
    return file.write(first + '\n' + answer.toUtf8() + '\n') > 0;
}
