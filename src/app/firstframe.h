#pragma once
#include <functional>

class QWidget;

// Runs `action` once on the GUI thread, right after the shown top-level
// `window` has drawn its first frame on screen, or after `latestMs` should
// no frame come (a window started hidden, or a platform without exposure).
// Work that the first frame does not need waits here instead of delaying it.
void afterFirstFrame(QWidget *window, std::function<void()> action, int latestMs = 2000);
