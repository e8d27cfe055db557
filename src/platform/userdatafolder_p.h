#pragma once
#include <QString>

// The folder of the user's data on this platform, that of every program.
QString userDataHome();
