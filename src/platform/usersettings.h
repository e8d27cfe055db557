#pragma once
#include <QSettings>
#include <memory>

// The user's settings of the program, in the platform's usual place
// (~/.config/Quillow/quillow.conf here, the registry on Windows).
std::unique_ptr<QSettings> openUserSettings();
