#pragma once
#include <QString>
#include <memory>

class QApplication;

// Receives the build settings and creates the application object.
class ApplicationContext {
public:
    ApplicationContext(int &argc, char **argv, const QString &name, const QString &version);
    ~ApplicationContext();
    QApplication *app() const;
    int exec();

private:
    std::unique_ptr<QApplication> m_app;
};
