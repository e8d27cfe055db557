#pragma once
#include <QString>

// Where an interface image is read from: the bare name when the file is in
// the working directory, otherwise the copy compiled into the program.
QString imagePath(const QString &bareName);
// "border-image:url(<imagePath>)" for style sheets.
QString borderImage(const QString &bareName);
