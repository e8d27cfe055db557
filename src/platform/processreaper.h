#pragma once

// Ends every child process of this process (the engine's ffmpeg runs, say),
// so that none outlives the program.
void terminateChildProcesses();
// Ends the process at once with `code`, without running destructors of
// objects whose threads may still be inside the engine; the private copies
// of cookies go first.
[[noreturn]] void exitNow(int code);
