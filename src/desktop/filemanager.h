#pragma once
#include <QString>

// The system's file manager, asked to show a file where it lies: the folder
// opens with the file selected. Nothing here waits on the GUI thread.
class FileManager {
public:
    // Shows `file` selected in its folder. Where the file is gone or no file
    // manager takes the request, the folder opens as a plain folder would.
    static void showSelected(const QString &file);
    static void openFolder(const QString &folder);

private:
    // The platform's request; may wait, so never called on the GUI thread.
    // True once a file manager has taken it.
    static bool askToSelect(const QString &file);
};
