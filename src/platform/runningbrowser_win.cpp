/*
 * Finds process names through a Toolhelp snapshot of the system, for comparison with a table of
 * executable names per browser.
 */
#include "platform/runningbrowser.h"

#include <QMap>
#include <windows.h>
#include <tlhelp32.h>

QStringList RunningBrowser::programNames(const QString &browser)
{
    // Chromium and Chrome share chrome.exe, so either one running counts as both.
    static const QMap<QString, QStringList> names{
        {QStringLiteral("firefox"), {"firefox.exe"}}, {QStringLiteral("chromium"), {"chrome.exe"}},
        {QStringLiteral("chrome"), {"chrome.exe"}},   {QStringLiteral("edge"), {"msedge.exe"}},
        {QStringLiteral("brave"), {"brave.exe"}},     {QStringLiteral("opera"), {"opera.exe"}},
        {QStringLiteral("vivaldi"), {"vivaldi.exe"}}};
    return names.value(browser);
}

QStringList RunningBrowser::ownProcessNames()
{
    // Every process of the system: another user's browser counts too,
    // which only adds a hint that is not needed.
    QStringList names;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    // Without a snapshot the list is empty, and isRunning() answers false.
    if (snap == INVALID_HANDLE_VALUE)
        return names;
    PROCESSENTRY32W entry;
    // Process32FirstW fails unless dwSize is set beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL ok = Process32FirstW(snap, &entry); ok; ok = Process32NextW(snap, &entry))
        names << QString::fromWCharArray(entry.szExeFile);
    CloseHandle(snap);
    return names;
}
