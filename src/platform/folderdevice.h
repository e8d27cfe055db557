#pragma once
#include <QString>

// The file system that `folder` lies on, as decimal text; empty when the
// folder cannot be looked at. A drive that is no longer mounted leaves its
// mount point on the disk below, which then answers with another number.
QString folderDevice(const QString &folder);
