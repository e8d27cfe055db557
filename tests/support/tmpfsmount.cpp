/*
 * Runs the system's mount and umount programs, so that the mount lasts as long as the object. The
 * destructor unmounts only what the constructor managed to mount.
 */
#include "support/tmpfsmount.h"
#include <QProcess>

TmpfsMount::TmpfsMount(const QString &folder, const QString &size) : m_folder(folder)
{
    QProcess mount;
    mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=") + size, QStringLiteral("quillow-test"), folder});
    // The exit code means nothing after a crash, so a normal exit is asked for first.
    m_mounted = mount.waitForFinished(20000) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
    if (!m_mounted)
        m_error = QString::fromLocal8Bit(mount.readAllStandardError()).trimmed();
}

TmpfsMount::~TmpfsMount()
{
    if (!m_mounted)
        return;
    // Lazily, so that a failed test cannot leave the mount behind.
    QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_folder});
}
