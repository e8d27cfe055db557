#include "platform/userdatafolder_p.h"
#include <QDir>
#include <shlobj.h>

QString userDataHome()
{
    // The known folder, not %LOCALAPPDATA%, which a parent may have set to anything.
    wchar_t *path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &path)))
        folder = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    CoTaskMemFree(path);
    return folder.isEmpty() ? QDir::homePath() + QStringLiteral("/AppData/Local") : folder;
}
