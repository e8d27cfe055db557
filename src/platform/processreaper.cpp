#include "platform/processreaper.h"
#include "platform/cookiefolder.h"
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>

#if defined(Q_OS_WIN)
#include <windows.h>
#include <tlhelp32.h>
#else
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

#if defined(Q_OS_WIN)
void terminateChildProcesses()
{
    const DWORD self = GetCurrentProcessId();
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return;
    PROCESSENTRY32 entry;
    // Process32First fails unless the size is filled in beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL ok = Process32First(snap, &entry); ok; ok = Process32Next(snap, &entry)) {
        if (entry.th32ParentProcessID != self)
            continue;
        if (HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID)) {
            TerminateProcess(h, 1);
            CloseHandle(h);
        }
    }
    CloseHandle(snap);
}
#else
void terminateChildProcesses()
{
    const QString self = QString::number(getpid());
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool numeric = false;
        const int value = pid.toInt(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // Fields after the command name, which is in parentheses and may hold blanks.
        const QByteArray line = stat.readAll();
        // The last parenthesis counts because the name may hold one too: "42 (a) b) S 7" leaves "S
        // 7", so field 0 is the state and field 1 the parent id.
        const int close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == self.toLatin1())
            ::kill(value, SIGKILL);
    }
}
#endif

void exitNow(int code)
{
    terminateChildProcesses();
    // The only place left that can remove them: no destructor runs after this.
    CookieFolder::removeOwn();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}
