// lock_holder [--whole] PATH: takes the program's kernel lock on PATH (with
// --whole, a lock over the whole file, as the engine takes on its download
// archive), says "held" on standard output and waits to be killed (a minute
// at most).
#include "platform/kernellock.h"
#include "support/wholefilelock.h"
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

int main(int argc, char **argv)
{
    const bool whole = argc == 3 && std::strcmp(argv[1], "--whole") == 0;
    if (argc != 2 && !whole)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[argc - 1]);
    KernelLock lock;
    if (whole ? !lockWholeFile(path)
              : lock.tryLock(path, KernelLock::Mode::Exclusive, true) != KernelLock::Result::Locked)
        return 1;
    std::printf("held\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
}
