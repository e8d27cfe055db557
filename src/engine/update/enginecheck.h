#pragma once
#include <QString>

// The check before use: a second process of our own program imports the
// engine from the file and prints its version ("quillow --check-engine
// FILE"). The file passes only when that process ends in time, with success,
// and prints exactly the expected version. Whatever the engine does on
// import cannot touch the running program.
class EngineCheck {
public:
    explicit EngineCheck(const QString &program) : m_program(program) {}
    bool passes(const QString &file, const QString &version, QString *error) const;

    static constexpr int kTimeLimitSeconds = 60;

private:
    QString m_program;
};
