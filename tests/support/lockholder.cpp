// lock_holder PATH: takes the program's kernel lock on PATH, says "held" on
// standard output and waits to be killed (a minute at most).
#include "platform/kernellock.h"
#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    KernelLock lock(QString::fromLocal8Bit(argv[1]));
    if (!lock.tryLock())
        return 1;
    std::printf("held\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
}
