#include "desktop/filemanager.h"
#include <QDir>
#include <objbase.h>
#include <shlobj.h>

// The shell: Explorer opens the folder with the item selected.

bool FileManager::askToSelect(const QString &file)
{
    // The shell's calls need COM on the calling thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const QString native = QDir::toNativeSeparators(file);
    bool shown = false;
    if (PIDLIST_ABSOLUTE item = ILCreateFromPathW(reinterpret_cast<const wchar_t *>(native.utf16()))) {
        shown = SUCCEEDED(SHOpenFolderAndSelectItems(item, 0, nullptr, 0));
        ILFree(item);
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return shown;
}
