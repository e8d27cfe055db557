#pragma once
#include <QString>

// A stand-in JavaScript runtime named `program` in `folder`, which answers
// any question with `answer` and ends with `status`; with `hangs`, it
// answers nothing for half a minute. On Windows it is the program
// fake_runtime.exe under the runtime's name.
bool makeFakeRuntime(const QString &folder, const QString &program, const QString &answer, int status = 0,
                     bool hangs = false);
