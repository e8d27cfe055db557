/*
 * Creates a randomly named temporary file, syncs it to disk and reads it back, and deletes it on
 * destruction unless it was kept. The calls go in order: open, write through the device, finish,
 * then read.
 */
#include "engine/update/downloadfile.h"

#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

const QString DownloadFile::kPrefix = QStringLiteral(".download-");

DownloadFile::DownloadFile(const QString &folder, const QString &what) : m_folder(folder), m_what(what) {}

// Closed first, since Windows does not remove an open file.
DownloadFile::~DownloadFile()
{
    m_file.close();
    if (!m_kept && !m_path.isEmpty())
        QFile::remove(m_path);
}

bool DownloadFile::open(QString *error)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The number is padded to eight hex digits: 255 gives "000000ff".
        const QString name = QStringLiteral("%1/%2%3-%4")
                                 .arg(m_folder, kPrefix, m_what)
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        m_file.setFileName(name);
        // NewOnly: never into a file that is there already, whoever made it.
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            // Set only on success, so the destructor never deletes a file that was already there
            // under a name tried.
            m_path = name;
            return true;
        }
        // Only a name already taken is worth another try; a full or read-only folder would fail 16
        // times alike.
        if (!QFileInfo::exists(name))
            break;
    }
    if (error)
        *error = QStringLiteral("cannot write in %1: %2").arg(m_folder, m_file.errorString());
    return false;
}

bool DownloadFile::finish(QString *error)
{
#ifdef Q_OS_WIN
    const bool synced = _commit(m_file.handle()) == 0;
#else
    // Must precede close(), which gives up the handle.
    const bool synced = ::fsync(m_file.handle()) == 0;
#endif
    m_file.close();
    if (!synced && error)
        *error = QStringLiteral("cannot write %1 to the disk").arg(m_path);
    return synced;
}

// An unreadable file and an empty one both give an empty array.
QByteArray DownloadFile::readAll() const
{
    QFile back(m_path);
    return back.open(QIODevice::ReadOnly) ? back.readAll() : QByteArray();
}
