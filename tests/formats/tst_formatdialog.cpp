/*
 * Drives the real format dialog with mouse and key events and checks what it shows and what it
 * sends. A test opens a dialog on a fixture record, clicks in it and reads the list carried by
 * format_finish_signal: thirteen values after Download, or "close" and the row number after a
 * dismissal. The list is read by position, so a change in its order has to be followed in several
 * tests. The chosen folder and the folder picker are static members of the dialog and outlive it,
 * which is why init() resets them before every test.
 */
#include "app/imagepath.h"
#include "app/untitled.h"
#include "formats/dialogfixtures.h"
#include "formats/formatdialog.h"
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>
#include <functional>
#include <memory>

using MediaInfoFactory = std::function<MediaInfo()>;
// QtTest keeps column values by metatype, so the factory, the widget getter and the optional
// duration have to be declared before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(MediaInfoFactory)
using WidgetOf = std::function<QWidget *(FormatDialog *)>;
Q_DECLARE_METATYPE(WidgetOf)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {
// The dialog has to hand this address back unchanged in position 2 of its choice.
const QString kUrl = QStringLiteral("http://127.0.0.1:9/watch?v=clip");
// Text style of a row's labels after a click has selected the row; the next one is for a row that
// has lost the selection.
const QString kSelected = QStringLiteral("color: #008cdd;font-size:16px;font-family:Calibri;");
const QString kDeselected = QStringLiteral("color: #989898;font-size:16px;font-family:Calibri;");

// The engine instance is made from the same record, so both describe the same formats. The caller
// owns the dialog, which is destroyed at the end of the test's scope, and `row` comes back in the
// signal.
std::unique_ptr<FormatDialog> openDialog(const MediaInfo &info, int row = 4)
{
    auto dialog = std::make_unique<FormatDialog>(info, kUrl, row, EngineInstance::fromMediaInfo(info));
    dialog->show();
    return dialog;
}

// A click on the radio mark itself: the buttons carry no text, so only the
// indicator at their left edge takes the click.
void clickRadio(QRadioButton *radio)
{
    QTest::mouseClick(radio, Qt::LeftButton, Qt::NoModifier, QPoint(6, radio->height() / 2));
}

// sendEvent delivers at once and straight to the target, even if the point lies outside it. The
// local position is worked out at each call, because the dialog may have moved since the last
// event while the global points stay as they were.
void sendMouse(QWidget *target, QEvent::Type type, const QPoint &global, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// borderImage() turns the bare image name into the declaration the dialog uses, so the expected
// text holds wherever the images are found. The base must end in a semicolon, as the style
// constants do.
QString frameStyle(const QString &base, const char *frame)
{
    return base + borderImage(QString::fromLatin1(frame)) + QLatin1Char(';');
}
} // namespace

// Each slot opens its own dialog and reads the dialog's widgets directly as public members. Only
// the picker's record and answer are shared between slots, and init() clears both.
class TestFormatDialog : public QObject {
    Q_OBJECT
    QStringList m_pickerStarts;
    // What the replaced folder picker returns; empty stands for a cancelled choice.
    QString m_pickerAnswer;

private slots:
    // QtTest calls this before each test and before each data row. Without the reset, a folder
    // chosen in one test would show up in later ones that expect the Desktop.
    void init()
    {
        FormatDialog::globalPath.clear();
        m_pickerStarts.clear();
        m_pickerAnswer.clear();
        // The replacement answers at once, where a real folder dialog would wait for a user and
        // block the run. It also notes the start folder for the browse test.
        FormatDialog::folderPicker = [this](QWidget *, const QString &start) {
            m_pickerStarts.append(start);
            return m_pickerAnswer;
        };
    }

    void frameIsCentredAndSized()
    {
        auto d = openDialog(fixtures::webmHeightsWithM4a());
        QCOMPARE(d->objectName(), QStringLiteral("Form"));
        QCOMPARE(d->QWidget::size(), QSize(520, 558)); // `size` is the chosen size text
        QCOMPARE(d->panel->geometry(), QRect(0, 0, 520, 558));
        QVERIFY(d->windowFlags() & Qt::FramelessWindowHint);
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        // The position is computed from the primary screen's full size, so the check holds on any
        // resolution.
        QCOMPARE(d->pos(), Ui_Form::centredPosition(screen, QSize(520, 558)));
        QCOMPARE(d->label_title->text(), QStringLiteral("A short clip"));
        QCOMPARE(d->label_title_bottom->text(), QStringLiteral("Download Video:"));
        QCOMPARE(d->lineEdit->text(), FormatDialog::desktopFolder());
        // The folder cannot be typed in; the Browse button sets it.
        QVERIFY(!d->lineEdit->isEnabled());
    }

    // Every fixed widget of the dialog as it is built. Run from the folder of
    // the interface images, so that style sheets name them by bare file name.
    // A null object name or text is one that is not fixed; a null geometry,
    // one that the widget's frame decides.
    void widgetsAsBuilt_data()
    {
        QTest::addColumn<WidgetOf>("widget");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("styleSheet");
        QTest::addColumn<QString>("text");

        const QString title = QStringLiteral("color: #2d5283;font-size:14px;font-family:Calibri;");
        const QString caption = QStringLiteral("color: #797c8a;font-size:14px;font-family:Calibri;");
        const QString option = QStringLiteral("color: #989898;font-size:16px;font-family:Calibri;");
        const QString radio = QStringLiteral("QRadioButton::indicator:unchecked {image: url(unchecked);}"
                                             "QRadioButton::indicator:checked {image: url(checked);}");
        const QString button = QStringLiteral(
            "QPushButton{border-image: url(bn150X40.png)}QPushButton:hover{border-image: url(bn150X40-hover.png)}"
            "QPushButton:pressed{border-image: url(bn150X40-hover.png)}QPushButton{font-size:%1px;color: #ffffff;"
            "font-family:Calibri;}");
        const QString scrollBar = QStringLiteral(
            "QScrollBar::vertical{background:#EDEDED;width:10px;margin:0px,0px,0px,0px;padding-top:0px;"
            "padding-bottom:0px;border-radius:4px;}QScrollBar::add-page:vertical,QScrollBar::sub-page::vertical{"
            "width:10px;background:#EDEDED;border-radius:4px;}QScrollBar::handle:vertical{width:10px;"
            "background:#99C2F3;min-height:5px;border-radius:4px;}QScrollBar::add-line:vertical {"
            "background:#EDEDED;height:0px;border-radius:4px;}QScrollBar::sub-line:vertical {background:#EDEDED;"
            "height:0px;border-radius:4px;}");
        // Null and not merely empty: null skips the check, while QString("") demands an empty name
        // or text. The style sheet has no such way out and is compared in each row.
        const QString none;
        // The typed parameters let the calls below give the geometry as a braced list and a plain
        // lambda as the widget getter.
        auto row = [](const char *name, WidgetOf widget, QRect geometry, const QString &objectName,
                      const QString &style, const QString &text) {
            QTest::newRow(name) << widget << geometry << objectName << style << text;
        };
        row("title", [](FormatDialog *d) -> QWidget * { return d->label_title; }, {50, 32, 300, 20}, none, title,
            QStringLiteral("A short clip"));
        row("caption", [](FormatDialog *d) -> QWidget * { return d->label_title_bottom; }, {50, 59, 150, 20}, none,
            caption, QStringLiteral("Download Video:"));
        row("clock", [](FormatDialog *d) -> QWidget * { return d->label_time; }, {392, 36, 15, 15},
            QStringLiteral("label_time"), QStringLiteral("border-image:url(time.png)"), QString(""));
        // The fixture lasts 213 seconds, which is 3 * 60 + 33.
        row("duration", [](FormatDialog *d) -> QWidget * { return d->label_duration; }, {417, 33, 48, 20}, none,
            caption, QStringLiteral("03:33"));
        row("close button", [](FormatDialog *d) -> QWidget * { return d->label_close; }, {495, 10, 12, 12},
            QStringLiteral("label_close"), QStringLiteral("border-image:url(close2.png)"), QString(""));
        row("video list", [](FormatDialog *d) -> QWidget * { return d->scroll; }, {50, 86, 418, 202}, none,
            QStringLiteral("border: 0px solid #32435E;"), none);
        row("video list's scroll bar", [](FormatDialog *d) -> QWidget * { return d->scroll->verticalScrollBar(); },
            QRect(), none, scrollBar, none);
        // Same rectangle as the video list: the two lie on top of each other, and the mode decides
        // which one is shown.
        row("audio list", [](FormatDialog *d) -> QWidget * { return d->scrollAudio; }, {50, 86, 418, 202}, none,
            QStringLiteral("border: 0px solid #32435E;"), none);
        row("audio list's scroll bar", [](FormatDialog *d) -> QWidget * { return d->scrollAudio->verticalScrollBar(); },
            QRect(), none, scrollBar, none);
        // The button is 71 wide and starts at 50, so it reaches under its text, a separate label
        // that starts at 71. The object names "0" and "1" are the same values that position 9 of
        // the choice uses for the mode.
        row("Video mode button", [](FormatDialog *d) -> QWidget * { return d->radioVideo; }, {50, 300, 71, 24},
            QStringLiteral("0"), radio, QString(""));
        row("Video mode text", [](FormatDialog *d) -> QWidget * { return d->labelVideo; }, {71, 300, 150, 24}, none,
            option, QStringLiteral("Download Video"));
        row("Audio mode button", [](FormatDialog *d) -> QWidget * { return d->radioAudio; }, {250, 300, 71, 24},
            QStringLiteral("1"), radio, QString(""));
        row("Audio mode text", [](FormatDialog *d) -> QWidget * { return d->labelAudio; }, {271, 300, 150, 24}, none,
            option, QStringLiteral("Download Audio"));
        row("subtitle box", [](FormatDialog *d) -> QWidget * { return d->checkSubtitle; }, {52, 340, 20, 24}, none,
            QString(""), QString(""));
        row("subtitle text", [](FormatDialog *d) -> QWidget * { return d->labelSubtitle; }, {75, 338, 150, 24}, none,
            option, QStringLiteral("Download Subtitle"));
        row("thumbnail box", [](FormatDialog *d) -> QWidget * { return d->checkThumbnail; }, {252, 340, 20, 24}, none,
            QString(""), QString(""));
        row("thumbnail text", [](FormatDialog *d) -> QWidget * { return d->labelThumbnail; }, {275, 338, 150, 24},
            none, option, QStringLiteral("Download Thumbnail"));
        row("save caption", [](FormatDialog *d) -> QWidget * { return d->label_save; }, {50, 402, 80, 20},
            QStringLiteral("label_save"), caption, QStringLiteral("Save to: "));
        row("folder field", [](FormatDialog *d) -> QWidget * { return d->lineEdit; }, {50, 432, 312, 30},
            QStringLiteral("lineEdit"),
            QStringLiteral("background-color: #ffffff;color: #797c8a;font-size:14px;font-family:Calibri;"),
            FormatDialog::desktopFolder());
        row("Browse", [](FormatDialog *d) -> QWidget * { return d->pushButton1; }, {384, 432, 85, 30}, none,
            button.arg(16), QStringLiteral("Browse"));
        // Both push buttons share one style text and differ only in the font size put in for %1:
        // 16 for Browse, 20 here.
        row("Download", [](FormatDialog *d) -> QWidget * { return d->pushButton; }, {185, 492, 150, 40},
            QStringLiteral("pushButton"), button.arg(20), QStringLiteral("Download"));
    }

    void widgetsAsBuilt()
    {
        QFETCH(WidgetOf, widget);
        QFETCH(QRect, geometry);
        QFETCH(QString, objectName);
        QFETCH(QString, styleSheet);
        QFETCH(QString, text);

        // The folder is changed only while the dialog is built. It is put back before the first
        // check on the widget, because a failing check returns from the function and would leave
        // the later tests in the wrong folder.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(QStringLiteral(QUILLOW_SOURCE_DIR "/resources")));
        auto d = openDialog(fixtures::webmHeightsWithM4a());
        QDir::setCurrent(previous);

        QWidget *w = widget(d.get());
        QVERIFY(w);
        // The widget must sit inside the dialog and not be a window of its own.
        QCOMPARE(w->window(), static_cast<QWidget *>(d.get()));
        // A null rectangle marks the scroll bars, whose place is left to the scroll area around
        // them.
        if (!geometry.isNull())
            QCOMPARE(w->geometry(), geometry);
        if (!objectName.isNull())
            QCOMPARE(w->objectName(), objectName);
        QCOMPARE(w->styleSheet(), styleSheet);
        if (text.isNull())
            return;
        // QWidget has no common text(), so the type decides how it is read. The last branch
        // catches a row that gives a text for something like a scroll area, which would otherwise
        // go unchecked.
        if (auto *label = qobject_cast<QLabel *>(w))
            QCOMPARE(label->text(), text);
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            QCOMPARE(button->text(), text);
        else if (auto *field = qobject_cast<QLineEdit *>(w))
            QCOMPARE(field->text(), text);
        else
            QFAIL("a text for a widget that shows none");
    }

    void untouchedDialogSendsFirstRows()
    {
        auto d = openDialog(fixtures::webmHeightsWithM4a());
        QSignalSpy spy(d.get(), &FormatDialog::format_finish_signal);
        // Starts as the opposite of what is expected, so the check below fails if the slot never
        // ran.
        bool visibleAtEmission = true;
        connect(d.get(), &FormatDialog::format_finish_signal, this,
                [&] { visibleAtEmission = d->isVisible(); });
        QTest::mouseClick(d->pushButton, Qt::LeftButton);
        QVERIFY(d->isHidden());
        QVERIFY(!visibleAtEmission); // hidden first, then the choice goes out
        QCOMPARE(spy.count(), 1);
        const QVariantList c = spy.at(0).at(0).toList();
        QCOMPARE(c.size(), 13);
        QCOMPARE(c.at(0).toString(), FormatDialog::desktopFolder());
        // The first video row is preselected. It is 302, a 720p webm that has no known size.
        QCOMPARE(c.at(1).toString(), QStringLiteral("302"));
        QCOMPARE(c.at(2).toString(), kUrl);
        QCOMPARE(c.at(3).userType(), int(QMetaType::Double));
        QCOMPARE(c.at(3).toDouble(), 213.0);
        // Estimated from rate and duration: 2500 * 213 / 8 / 1024 = 65.00. The 3.30MB of the m4a
        // stream are not added to an estimate.
        QCOMPARE(c.at(4).toString(), QStringLiteral("65.00MB"));
        QCOMPARE(c.at(5).userType(), int(QMetaType::LongLong));
        // Size in bytes of the m4a stream, sent as a number; if it is not known, the text
        // "UnKnown" takes its place.
        QCOMPARE(c.at(5).toLongLong(), 3456789LL);
        QCOMPARE(c.at(6).userType(), int(QMetaType::Int));
        QCOMPARE(c.at(6).toInt(), 4);
        QCOMPARE(c.at(7).userType(), int(QMetaType::Bool));
        // The merge flag: a video choice needs the m4a stream of position 8 joined to it.
        QCOMPARE(c.at(7).toBool(), true);
        QCOMPARE(c.at(8).toString(), QStringLiteral("140"));
        QCOMPARE(c.at(9).toString(), QStringLiteral("0"));
        // The extension of the checked audio row, here the first one (249, webm). It is sent in
        // Video mode too and is not that of the merge stream.
        QCOMPARE(c.at(10).toString(), QStringLiteral("webm"));
        QCOMPARE(c.at(11).toString(), QStringLiteral("0"));
        QCOMPARE(c.at(12).toString(), QStringLiteral("0"));
    }

    void choiceFields_data()
    {
        // A column of factories rather than records, so the record is built when the row runs.
        QTest::addColumn<MediaInfoFactory>("info");
        QTest::addColumn<bool>("audioMode");
        QTest::addColumn<int>("pick"); // row of the current mode's list to click, -1 for none
        QTest::addColumn<QString>("formatId");
        QTest::addColumn<QString>("sizeText");
        QTest::addColumn<QVariant>("m4aSize");
        QTest::addColumn<bool>("merge");
        QTest::addColumn<QString>("mergeAudio");
        QTest::addColumn<QString>("audioExt");

        const QVariant unknown = QStringLiteral("UnKnown");
        // A known size has the m4a size added: 8000000 + 3456789 = 11456789 bytes, divided by
        // 1048576 gives 10.93.
        QTest::newRow("example 1, third video row: 360p plus the m4a size")
            << MediaInfoFactory([] { return fixtures::webmHeightsWithM4a(); }) << false << 2 << "243" << "10.93MB"
            << QVariant(3456789LL) << true << "140" << "webm";
        QTest::newRow("example 1, audio mode, third audio row: m4a 140, no merge")
            << MediaInfoFactory([] { return fixtures::webmHeightsWithM4a(); }) << true << 2 << "140" << "3.30MB"
            << QVariant(3456789LL) << false << "140" << "m4a";
        // 251 has no size, so it is estimated: 130.5 * 213 / 8 / 1024 = 3.39. In Audio mode the
        // merge flag is off, although the m4a id and size are still sent.
        QTest::newRow("example 1, audio mode, second audio row: estimated size")
            << MediaInfoFactory([] { return fixtures::webmHeightsWithM4a(); }) << true << 1 << "251" << "3.39MB"
            << QVariant(3456789LL) << false << "140" << "webm";
        // F2 has neither a size nor a rate, so there is nothing to estimate from and the text is
        // N/A.
        QTest::newRow("no m4a at all: no merge, UnKnown, empty merge id and extension")
            << MediaInfoFactory(fixtures::mp4WithoutSizes) << false << -1 << "F2" << "N/A" << unknown << false
            << "" << "";
        // The rate and the 95 seconds are enough: 800 * 95 / 8 / 1024 = 9.28.
        QTest::newRow("no m4a, estimated 360p row")
            << MediaInfoFactory(fixtures::mp4WithoutSizes) << false << 1 << "F1" << "9.28MB" << unknown << false
            << "" << "";
        // The size that counts is that of the last m4a, and 141 has none. The row therefore shows
        // the video alone, 20000000 / 1048576 = 19.07, yet the merge still takes place.
        QTest::newRow("m4a without 140: last m4a id, last one unsized gives UnKnown")
            << MediaInfoFactory(fixtures::m4aWithout140) << false << -1 << "247" << "19.07MB" << unknown << true
            << "141" << "m4a";
        // Id and size may come from different formats: 140 is merged, but the 5000000 bytes of 141
        // are added, and 25000000 / 1048576 = 23.84.
        QTest::newRow("140 before another m4a: 140 merges, size of the last m4a")
            << MediaInfoFactory(fixtures::m4a140NotLast) << false << -1 << "247" << "23.84MB"
            << QVariant(5000000LL) << true << "140" << "m4a";
        // The mp4 called 140 is passed over as merge stream and 139 is used: 20000000 + 48576
        // bytes give 19.12. It is still the first audio row, hence the extension mp4.
        QTest::newRow("id 140 that is not m4a does not count")
            << MediaInfoFactory(fixtures::id140NotM4a) << false << -1 << "247" << "19.12MB"
            << QVariant(48576LL) << true << "139" << "mp4";
        // With no video row there is no id or size to send, but the merge flag and the m4a values
        // are filled in as usual.
        QTest::newRow("empty video table sends empty id and size in video mode")
            << MediaInfoFactory(fixtures::audioOnly) << false << -1 << "" << "" << QVariant(1048576LL) << true
            << "140" << "webm";
        QTest::newRow("empty video table, audio mode, m4a row")
            << MediaInfoFactory(fixtures::audioOnly) << true << 1 << "140" << "1.00MB" << QVariant(1048576LL)
            << false << "140" << "m4a";
    }

    void choiceFields()
    {
        QFETCH(MediaInfoFactory, info);
        QFETCH(bool, audioMode);
        QFETCH(int, pick);
        auto d = openDialog(info());
        // The mode is switched before a row is picked, so that the audio rows are on screen when
        // they are clicked.
        if (audioMode)
            clickRadio(d->radioAudio);
        if (pick >= 0)
            clickRadio((audioMode ? d->radioButtonAudioList : d->radioButtonList).at(pick));
        // Attached after the picks, so the count below covers the Download click alone.
        QSignalSpy spy(d.get(), &FormatDialog::format_finish_signal);
        QTest::mouseClick(d->pushButton, Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        const QVariantList c = spy.at(0).at(0).toList();
        QCOMPARE(c.size(), 13);
        QTEST(c.at(1).toString(), "formatId");
        QTEST(c.at(4).toString(), "sizeText");
        QTEST(c.at(5), "m4aSize");
        QTEST(c.at(7).toBool(), "merge");
        QTEST(c.at(8).toString(), "mergeAudio");
        QCOMPARE(c.at(9).toString(), audioMode ? QStringLiteral("1") : QStringLiteral("0"));
        QTEST(c.at(10).toString(), "audioExt");
    }

    void optionFlags_data()
    {
        QTest::addColumn<bool>("subtitle");
        QTest::addColumn<bool>("thumbnail");
        QTest::newRow("neither") << false << false;
        QTest::newRow("subtitle only") << true << false;
        QTest::newRow("thumbnail only") << false << true;
        QTest::newRow("both") << true << true;
    }

    void optionFlags()
    {
        QFETCH(bool, subtitle);
        QFETCH(bool, thumbnail);
        auto d = openDialog(fixtures::webmHeightsWithM4a());
        // Tick and untick once first: the flag follows the box, not the clicks.
        for (QCheckBox *box : {d->checkSubtitle, d->checkThumbnail}) {
            QTest::mouseClick(box, Qt::LeftButton);
            QTest::mouseClick(box, Qt::LeftButton);
        }
        // Both boxes are clear again at this point, so one click each sets exactly what the row
        // asks for.
        if (subtitle)
            QTest::mouseClick(d->checkSubtitle, Qt::LeftButton);
        if (thumbnail)
            QTest::mouseClick(d->checkThumbnail, Qt::LeftButton);
        QCOMPARE(d->checkSubtitle->isChecked(), subtitle);
        QSignalSpy spy(d.get(), &FormatDialog::format_finish_signal);
        QTest::mouseClick(d->pushButton, Qt::LeftButton);
        const QVariantList c = spy.at(0).at(0).toList();
        // The thumbnail flag comes before the subtitle flag in the list, the other way round from
        // the boxes on screen. The rows with just one box ticked would catch a swap.
        QCOMPARE(c.at(11).toString(), thumbnail ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(c.at(12).toString(), subtitle ? QStringLiteral("1") : QStringLiteral("0"));
    }

    void videoRowSurvivesModeSwitch()
    {
        auto d = openDialog(fixtures::webmHeightsWithM4a());
        // Row 3 is the 144p format 278. A row other than the preselected one is needed to see
        // whether the switch to audio and back resets the choice.
        clickRadio(d->radioButtonList.at(3));
        clickRadio(d->radioAudio);
        QVERIFY(d->scroll->isHidden());
        QVERIFY(d->scrollAudio->isVisible());
        QCOMPARE(d->label_title_bottom->text(), QStringLiteral("Download Audio:"));
        clickRadio(d->radioVideo);
        QVERIFY(d->scroll->isVisible());
        QVERIFY(d->scrollAudio->isHidden());
        QCOMPARE(d->label_title_bottom->text(), QStringLiteral("Download Video:"));
        QSignalSpy spy(d.get(), &FormatDialog::format_finish_signal);
        QTest::mouseClick(d->pushButton, Qt::LeftButton);
        const QVariantList c = spy.at(0).at(0).toList();
        QCOMPARE(c.at(1).toString(), QStringLiteral("278"));
        // 2000000 + 3456789 = 5456789 bytes, divided by 1048576 gives 5.20.
        QCOMPARE(c.at(4).toString(), QStringLiteral("5.20MB"));
        QCOMPARE(c.at(9).toString(), QStringLiteral("0"));
        QCOMPARE(c.at(10).toString(), QStringLiteral("webm"));
    }

    void rowsAreExclusiveAndRestyled()
    {
        auto d = openDialog(fixtures::webmHeightsWithM4a());
        QCOMPARE(d->label5List.at(0)->text(), QStringLiteral("720p"));
        QCOMPARE(d->label3List.at(2)->text(), QStringLiteral("10.93MB"));
        // A row that was never selected has a colour of its own, #797c8a. Once selected and left
        // again, it gets the lighter #989898 checked further down.
        QCOMPARE(d->label5List.at(1)->styleSheet(),
                 frameStyle(QStringLiteral("color: #797c8a;font-size:16px;font-family:Calibri;"), "frame-g.png"));
        QCOMPARE(d->label5List.at(0)->styleSheet(), frameStyle(kSelected, "frame-b.png"));
        // The audio list has its own preselected row, independent of the video list.
        QCOMPARE(d->label5AudioList.at(0)->styleSheet(), frameStyle(kSelected, "frame-b.png"));

        clickRadio(d->radioButtonList.at(2));
        QVERIFY(d->radioButtonList.at(2)->isChecked());
        QVERIFY(!d->radioButtonList.at(0)->isChecked());
        QCOMPARE(d->label1List.at(2)->styleSheet(), kSelected);
        QCOMPARE(d->label5List.at(2)->styleSheet(), frameStyle(kSelected, "frame-b.png"));
        // Selecting one row has to restyle the row it replaces as well, both the plain labels and
        // the framed one.
        QCOMPARE(d->label1List.at(0)->styleSheet(), kDeselected);
        QCOMPARE(d->label5List.at(0)->styleSheet(), frameStyle(kDeselected, "frame-g.png"));
        QCOMPARE(d->label3List.at(0)->styleSheet(), kDeselected);

        clickRadio(d->radioAudio);
        clickRadio(d->radioButtonAudioList.at(1));
        QVERIFY(!d->radioButtonAudioList.at(0)->isChecked());
        // After a click the audio rows are checked without a frame image, unlike the video rows
        // above.
        QCOMPARE(d->label5AudioList.at(1)->styleSheet(), kSelected);
        QCOMPARE(d->label5AudioList.at(0)->styleSheet(), kDeselected);
        // Choosing audio rows leaves the video choice alone.
        QVERIFY(d->radioButtonList.at(2)->isChecked());
    }

    void durationLabel_data()
    {
        QTest::addColumn<std::optional<double>>("duration");
        QTest::addColumn<QString>("text");
        QTest::newRow("213 s") << std::optional<double>(213.0) << "03:33";
        QTest::newRow("213.9 s drops the fraction") << std::optional<double>(213.9) << "03:33";
        // 3723 seconds are 1 hour, 2 minutes and 3 seconds; the label has room for minutes and
        // seconds only.
        QTest::newRow("3723 s drops the hour") << std::optional<double>(3723.0) << "02:03";
        QTest::newRow("no duration") << std::optional<double>() << "--:--";
    }

    void durationLabel()
    {
        QFETCH(std::optional<double>, duration);
        auto d = openDialog(fixtures::webmHeightsWithM4a(duration));
        QTEST(d->label_duration->text(), "text");
        QSignalSpy spy(d.get(), &FormatDialog::format_finish_signal);
        QTest::mouseClick(d->pushButton, Qt::LeftButton);
        // The signal carries the duration as given: 213.9 keeps its fraction although the label
        // drops it, and an unknown duration is an invalid QVariant, not zero.
        const QVariant sent = spy.at(0).at(0).toList().at(3);
        QCOMPARE(sent.isValid(), duration.has_value());
        if (duration)
            QCOMPARE(sent.toDouble(), *duration);
    }

    void noDurationKeepsRealSizes()
    {
        auto d = openDialog(fixtures::webmHeightsWithM4a(std::nullopt));
        // Sizes the engine knows stay; only estimates need the duration.
        QCOMPARE(d->label3List.at(2)->text(), QStringLiteral("10.93MB"));
        // 1234567 / 1048576 = 1.18, with no other stream added, as this is an audio row.
        QCOMPARE(d->label3AudioList.at(0)->text(), QStringLiteral("1.18MB"));
        // The first video row has a rate but no size, so without a duration no estimate is
        // possible.
        QCOMPARE(d->label3List.at(0)->text(), QStringLiteral("N/A"));
        QCOMPARE(d->label3AudioList.at(1)->text(), QStringLiteral("N/A"));
    }

    void twelveRowsShowTen()
    {
        auto d = openDialog(fixtures::twelveHeights());
        QCOMPARE(d->radioButtonList.size(), 12);
        // The content holds ten rows at most, whatever the record contains. Rows 10 and 11 exist
        // as widgets but lie beyond its lower edge.
        QCOMPARE(d->topFiller->size(), QSize(408, 402));
        QCOMPARE(d->scroll->geometry(), QRect(50, 86, 418, 202));
        QScrollBar *bar = d->scroll->verticalScrollBar();
        // Scrolled to the very end, so a row that is still unseen cannot be reached by the user at
        // all. The events are processed so that the scrolling has taken effect before regions are
        // read.
        bar->setValue(bar->maximum());
        QApplication::processEvents();
        for (int i = 0; i < 12; ++i) {
            QRadioButton *radio = d->radioButtonList.at(i);
            const bool inside = d->topFiller->rect().contains(radio->geometry());
            QCOMPARE(inside, i < 10);
            if (i >= 10)
                QVERIFY(radio->visibleRegion().isEmpty());
        }
        // The counterpart to the loop: the tenth row does come into view, so the bar really moved
        // and the content is not cut too early.
        QVERIFY(!d->radioButtonList.at(9)->visibleRegion().isEmpty());
        // The tallest format is listed first, although the record runs from 100 up to 1200.
        QCOMPARE(d->label5List.at(0)->text(), QStringLiteral("1200p"));
    }

    void emptyAudioTableOffersNoAudioMode()
    {
        auto d = openDialog(fixtures::mp4WithoutSizes());
        // The audio list is not created at all when there are no audio formats, so code that uses
        // scrollAudio has to allow for null.
        QVERIFY(d->scrollAudio == nullptr);
        QVERIFY(d->radioAudio->isHidden());
        QVERIFY(d->labelAudio->isHidden());
        QVERIFY(d->radioVideo->isChecked());
    }

    void browseCarriesFolderToLaterDialogs()
    {
        // Set before the click, because the picker returns this value at once.
        m_pickerAnswer = QStringLiteral("/tmp/quillow-chosen");
        {
            auto first = openDialog(fixtures::webmHeightsWithM4a());
            QTest::mouseClick(first->pushButton1, Qt::LeftButton);
            QCOMPARE(first->lineEdit->text(), m_pickerAnswer);
            QSignalSpy spy(first.get(), &FormatDialog::format_finish_signal);
            QTest::mouseClick(first->pushButton, Qt::LeftButton);
            QCOMPARE(spy.at(0).at(0).toList().at(0).toString(), m_pickerAnswer);
        }
        // The first dialog is already destroyed here, so the folder can only have come through the
        // static globalPath.
        auto second = openDialog(fixtures::webmHeightsWithM4a());
        QCOMPARE(second->lineEdit->text(), m_pickerAnswer);
        // An empty answer must leave both the field and the remembered folder as they were.
        m_pickerAnswer.clear(); // cancelled
        QTest::mouseClick(second->pushButton1, Qt::LeftButton);
        QCOMPARE(second->lineEdit->text(), QStringLiteral("/tmp/quillow-chosen"));
        QCOMPARE(FormatDialog::globalPath, QStringLiteral("/tmp/quillow-chosen"));
        // The picker always starts on the Desktop.
        QCOMPARE(m_pickerStarts, QStringList({FormatDialog::desktopFolder(), FormatDialog::desktopFolder()}));
    }

    void dismissals_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("close button") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("window closed") << 2;
    }

    void dismissals()
    {
        QFETCH(int, way);
        // A row number other than the default of openDialog, so the 7 in the close form must come
        // from this dialog.
        auto d = openDialog(fixtures::webmHeightsWithM4a(), 7);
        QSignalSpy spy(d.get(), &FormatDialog::format_finish_signal);
        // Starts false for the same reason as its counterpart in the Download test starts true:
        // the check below passes only if the slot ran and saw a visible dialog.
        bool visibleAtEmission = false;
        connect(d.get(), &FormatDialog::format_finish_signal, this,
                [&] { visibleAtEmission = d->isVisible(); });
        // Escape is sent to a child button, so it also has to find its way up to the dialog.
        if (way == 0)
            QTest::mouseClick(d->label_close, Qt::LeftButton);
        else if (way == 1)
            QTest::keyClick(d->pushButton, Qt::Key_Escape);
        else
            d->close();
        QVERIFY(d->isHidden());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toList(), QVariantList({QStringLiteral("close"), 7}));
        QVERIFY(visibleAtEmission); // the close form goes out, then the dialog hides
        // Whatever comes after the end sends nothing more.
        d->reject();
        d->downClick();
        d->formatClose();
        QCOMPARE(spy.count(), 1);
    }

    void enterDoesNotCloseTheRow()
    {
        auto d = openDialog(fixtures::webmHeightsWithM4a());
        // Keyboard focus is only given out in an active window, so the test waits for activation
        // before asking which widget has it.
        QApplication::setActiveWindow(d.get());
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
        QSignalSpy spy(d.get(), &FormatDialog::format_finish_signal);
        QWidget *focus = QApplication::focusWidget();
        // Return or Space would press a focused push button. Having no focus widget at all is
        // accepted too.
        QVERIFY2(!qobject_cast<QPushButton *>(focus), focus ? focus->metaObject()->className() : "none");
        QTest::keyClick(focus ? focus : d.get(), Qt::Key_Return);
        QTest::keyClick(focus ? focus : d.get(), Qt::Key_Space);
        // The keys may or may not end the dialog; what they must not do is send the close form.
        // `args` is one emission, its first entry is the signal's list, and value(0) yields an
        // invalid value instead of failing if that list is empty.
        for (const QVariant &args : spy)
            QVERIFY(args.toList().at(0).toList().value(0) != QVariant(QStringLiteral("close")));
    }

    void downloadEndsTheDialogOnce()
    {
        auto d = openDialog(fixtures::webmHeightsWithM4a());
        QSignalSpy spy(d.get(), &FormatDialog::format_finish_signal);
        QTest::mouseClick(d->pushButton, Qt::LeftButton);
        // Having sent the choice, the dialog must not follow it with a close form, or the row
        // would be reported as dismissed after its download was chosen.
        d->reject();
        d->formatClose();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toList().size(), 13);
    }

    void dragsByBackgroundOnly()
    {
        auto d = openDialog(fixtures::webmHeightsWithM4a());
        // Without tracking, Qt drops moves that come with no button held before the widget sees
        // them. The move after the release would then prove nothing.
        d->setMouseTracking(true);
        const QPoint start = d->pos();
        const QPoint grab = d->label_save->mapToGlobal(QPoint(5, 5));
        // The label does not take the press itself, so Qt passes it up to the dialog, which starts
        // the drag. The moves go to the dialog directly.
        sendMouse(d->label_save, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
        sendMouse(d.get(), QEvent::MouseMove, grab + QPoint(30, -12), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(d->pos(), start + QPoint(30, -12));
        sendMouse(d.get(), QEvent::MouseButtonRelease, grab + QPoint(30, -12), Qt::LeftButton, Qt::NoButton);
        // The drag has ended with the release, so a later move must leave the dialog where it is.
        sendMouse(d.get(), QEvent::MouseMove, grab + QPoint(80, 80), Qt::NoButton, Qt::NoButton);
        QCOMPARE(d->pos(), start + QPoint(30, -12));

        // Starting point for the remaining cases: the position after the first drag.
        const QPoint moved = d->pos();
        const QPoint onButton = d->pushButton1->mapToGlobal(QPoint(5, 5));
        // A push button accepts the press, so the dialog never learns of it and the following move
        // must not drag.
        sendMouse(d->pushButton1, QEvent::MouseButtonPress, onButton, Qt::LeftButton, Qt::LeftButton);
        sendMouse(d.get(), QEvent::MouseMove, onButton + QPoint(40, 40), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(d->pos(), moved);
        sendMouse(d->pushButton1, QEvent::MouseButtonRelease, onButton, Qt::LeftButton, Qt::NoButton);

        // Same label as in the first drag but with the right button: only the left one may move
        // the dialog.
        sendMouse(d->label_save, QEvent::MouseButtonPress, grab, Qt::RightButton, Qt::RightButton);
        sendMouse(d.get(), QEvent::MouseMove, grab + QPoint(40, 40), Qt::NoButton, Qt::RightButton);
        QCOMPARE(d->pos(), moved);
        sendMouse(d.get(), QEvent::MouseButtonRelease, grab, Qt::RightButton, Qt::NoButton);

        // The empty part of a list is background too.
        const QPoint inList = d->topFiller->mapToGlobal(QPoint(250, 380));
        // The press has to pass from the list's content through the scroll area up to the dialog.
        sendMouse(d->topFiller, QEvent::MouseButtonPress, inList, Qt::LeftButton, Qt::LeftButton);
        sendMouse(d.get(), QEvent::MouseMove, inList + QPoint(-7, 9), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(d->pos(), moved + QPoint(-7, 9));
    }
};

// Widgets need a QApplication, which this main creates before the slots run.
QTEST_MAIN(TestFormatDialog)
#include "tst_formatdialog.moc"
