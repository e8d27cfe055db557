/*
 * Writes the runtime as a shell script and marks it executable for its owner.
 */
#include "support/fakeruntime.h"
#include <QDir>
#include <QFile>

bool makeFakeRuntime(const QString &folder, const QString &program, const QString &answer, int status, bool hangs)
{
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + program);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (hangs)
        file.write("#!/bin/sh\nexec sleep 30\n");
    else
        file.write("#!/bin/sh\nprintf '%s\\n' '" + answer.toUtf8() + "'\nexit " + QByteArray::number(status) + "\n");
    file.close();
    return file.setPermissions(file.permissions() | QFile::ExeOwner);
}
