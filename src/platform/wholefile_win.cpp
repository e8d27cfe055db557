#include "platform/wholefile.h"
#include <QFile>
#include <io.h>
#include <windows.h>

// MoveFileExW with MOVEFILE_REPLACE_EXISTING is Windows' rename over the old
// file; it fails while the old file is open without FILE_SHARE_DELETE (a
// deno that is running), and the old file then stays. Write-through: the
// new name is on disk when this returns.
bool replaceFile(const QString &from, const QString &to, QString *error)
{
    if (MoveFileExW(reinterpret_cast<const wchar_t *>(from.utf16()), reinterpret_cast<const wchar_t *>(to.utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    if (error)
        *error = qt_error_string(int(GetLastError()));
    return false;
}

bool syncToDisk(QFile &file)
{
    return file.flush() && FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle())));
}
