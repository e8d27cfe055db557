#include "app/window.h"
#include <QLabel>
#include <QListWidget>
#include <QtTest>

class TestWindow : public QObject {
    Q_OBJECT
private slots:
    void startsEmpty()
    {
        Window w;
        QCOMPARE(w.label->text(), QStringLiteral("Total: 0 video(s)"));
        QCOMPARE(w.listWidget->count(), 0);
    }
};

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
