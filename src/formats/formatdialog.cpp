/*
 * Shows the frameless window in which the user picks the format, folder and extras for one video,
 * and hands the result out as a single signal. The constructor turns the media information into
 * tables, and row i of each list shows entry i of the tables' parallel lists. Toggling a button
 * copies that entry into members, which currentChoice gathers for formatChoice. The audio list has
 * to be built before the mode buttons, because its presence decides whether audio is offered.
 * Download, the close button and reject all pass through finishOnce, so one dialog reports once.
 */
#include "formats/formatdialog.h"
#include "app/dropshadow.h"
#include "app/imagepath.h"
#include "formats/choicefields.h"
#include "jobs/durationtext.h"
#include "prefs/preferences.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <utility>

// Shared by all dialogs of the process: empty until a folder is picked, and from then on shown in
// place of the preferred folder.
QString FormatDialog::globalPath;

// Can be replaced at run time. pickFolder treats an empty function like a cancelled dialog.
std::function<QString(QWidget *, const QString &)> FormatDialog::folderPicker =
    [](QWidget *parent, const QString &start) { return QFileDialog::getExistingDirectory(parent, QString(), start); };

namespace {
const QString kCaptionStyle = QStringLiteral("color: #797c8a;font-size:14px;font-family:Calibri;");
const QString kOptionStyle = QStringLiteral("color: #989898;font-size:16px;font-family:Calibri;");
const QString kSelectedStyle = QStringLiteral("color: #008cdd;font-size:16px;font-family:Calibri;");
const QString kValueStyle = QStringLiteral("color: #797c8a;font-size:16px;font-family:Calibri;");
const QString kScrollBarStyle = QStringLiteral(
    "QScrollBar::vertical{background:#EDEDED;width:10px;margin:0px,0px,0px,0px;padding-top:0px;"
    "padding-bottom:0px;border-radius:4px;}QScrollBar::add-page:vertical,QScrollBar::sub-page::vertical{"
    "width:10px;background:#EDEDED;border-radius:4px;}QScrollBar::handle:vertical{width:10px;"
    "background:#99C2F3;min-height:5px;border-radius:4px;}QScrollBar::add-line:vertical {background:#EDEDED;"
    "height:0px;border-radius:4px;}QScrollBar::sub-line:vertical {background:#EDEDED;height:0px;"
    "border-radius:4px;}");
// Rows start 12 px down and are 40 px apart; the panel is 402 px high, so
// rows from index 10 on lie outside it.
const int kRowTop = 12;
// Row 9 starts at 12 + 9 * 40 = 372 and its 24 px end at 396, the last to fit; row 10 would start
// at 412.
const int kRowStep = 40;

// The style passed in must end with a semicolon, as the constants above do, because the border
// image is appended straight after it.
QString framed(const QString &style, const char *frame)
{
    return style + borderImage(QString::fromLatin1(frame)) + QLatin1Char(';');
}

QString radioStyle()
{
    return QStringLiteral("QRadioButton::indicator:unchecked {image: url(%1);}"
                          "QRadioButton::indicator:checked {image: url(%2);}")
        .arg(imagePath(QStringLiteral("unchecked")), imagePath(QStringLiteral("checked")));
}

// The row index a radio button stands for, or -1 when it is not a row of `list`.
int rowIndex(QAbstractButton *button, const QList<QRadioButton *> &list)
{
    bool ok = false;
    // The object name holds the index, but names repeat: the third video row and the third audio
    // row are both called "2". Comparing the button with the list's own entry rejects one that
    // belongs to the other list.
    const int i = button ? button->objectName().toInt(&ok) : -1;
    return ok && i >= 0 && i < list.size() && list.at(i) == button ? i : -1;
}
} // namespace

QString FormatDialog::buttonStyle(int fontPx, bool focusLit)
{
    const QString normal = imagePath(QStringLiteral("bn150X40.png"));
    const QString hover = imagePath(QStringLiteral("bn150X40-hover.png"));
    // The three-argument arg() fills all the places in one pass, so a percent sign in an image
    // path is not taken for a place to fill.
    QString style = QStringLiteral("QPushButton{border-image: url(%1)}QPushButton:hover{border-image: url(%2)}"
                                   "QPushButton:pressed{border-image: url(%2)}"
                                   "QPushButton{font-size:%3px;color: #ffffff;font-family:Calibri;}")
                        .arg(normal, hover, QString::number(fontPx));
    if (focusLit)
        style += QStringLiteral("QPushButton:focus{border-image: url(%1)}").arg(hover);
    return style;
}

FormatDialog::FormatDialog(const MediaInfo &info, const QString &url, int row, const EngineInstance &engine)
    : m_info(info), m_url(url), m_row(row), m_engine(engine)
{
    setupUi(this);
    // setWindowFlags replaces the whole set, so flags set earlier by setupUi do not add to these.
    // Without a system frame the dialog needs its own close button and mouse dragging.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setStyleSheet(QStringLiteral("background-color: #f1f2f6;"));

    tables = buildFormatTables(m_info, [this](const MediaFormat &f) { return m_engine.resolution(f); });

    buildAudioList();
    buildHeader();
    buildVideoList();
    buildModeButtons();
    buildOptions();
    buildSaveRow();
}

// Composed from the home folder, not asked of the system: /home/u gives /home/u/Desktop.
QString FormatDialog::desktopFolder()
{
    return QDir::toNativeSeparators(QDir::homePath()) + QDir::separator() + QStringLiteral("Desktop");
}

QString FormatDialog::startFolder()
{
    // Read at each call, so a changed preference shows in the next dialog. A preferred folder that
    // has since been removed falls back to the desktop.
    const QString chosen = Preferences::read().folder;
    return !chosen.isEmpty() && QFileInfo(chosen).isDir() ? chosen : desktopFolder();
}

QScrollArea *FormatDialog::buildListFrame(QWidget **filler)
{
    auto *area = new QScrollArea(this);
    area->setGeometry(50, 86, 418, 202);
    area->setStyleSheet(QStringLiteral("border: 0px solid #32435E;"));
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->verticalScrollBar()->setStyleSheet(kScrollBarStyle);
    area->setGraphicsEffect(standardShadow(area, 0));

    auto *panelWidget = new QWidget;
    panelWidget->setAttribute(Qt::WA_StyledBackground, true);
    panelWidget->setStyleSheet(QStringLiteral("background-color: #ffffff;"));
    panelWidget->setMinimumSize(408, 202);
    // The width is the 418 px frame less the 10 px scroll bar. The height is fixed at 402 whatever
    // the number of rows, and in a 202 px view that leaves 200 px to scroll. setWidget below makes
    // the area the panel's owner.
    panelWidget->resize(408, 402);
    area->setWidget(panelWidget);
    *filler = panelWidget;
    return area;
}

QRadioButton *FormatDialog::addRadio(QWidget *filler, int i)
{
    auto *radio = new QRadioButton(filler);
    // rowIndex reads this name back as the row number, so it must stay the plain index.
    radio->setObjectName(QString::number(i));
    radio->setGeometry(20, kRowTop + kRowStep * i, 71, 24);
    radio->setStyleSheet(radioStyle());
    return radio;
}

QLabel *FormatDialog::addLabel(QWidget *filler, const QRect &geometry, const QString &text, const QString &style)
{
    auto *label = new QLabel(filler);
    label->setGeometry(geometry);
    label->setText(text);
    label->setStyleSheet(style);
    return label;
}

// Without audio rows this returns before scrollAudio is created. buildModeButtons and
// radioVideoOrAudioClick take that missing frame as the sign that there is no audio to offer.
void FormatDialog::buildAudioList()
{
    const int rows = tables.text0audioList.size();
    if (rows == 0)
        return;
    scrollAudio = buildListFrame(&topFillerAudio);
    auto *group = new QButtonGroup(this);
    for (int i = 0; i < rows; ++i) {
        const int y = kRowTop + kRowStep * i;
        auto *radio = addRadio(topFillerAudio, i);
        group->addButton(radio);
        radioButtonAudioList.append(radio);
        // value(i) gives an empty text when one of the parallel lists is shorter than the ids,
        // where at(i) would be out of range. The columns run text1, text3, text2 from left to
        // right.
        label1AudioList.append(addLabel(topFillerAudio, {51, y, 100, 24}, tables.text1audioList.value(i), kOptionStyle));
        QLabel *kind = addLabel(topFillerAudio, {148, y, 80, 18}, tables.text3audioList.value(i), kValueStyle);
        kind->setAlignment(Qt::AlignCenter);
        label5AudioList.append(kind);
        label3AudioList.append(addLabel(topFillerAudio, {301, y, 100, 24}, tables.text2audioList.value(i), kValueStyle));
    }
    // The buttons are connected only after this, so no handler runs for the preselected row. Its
    // styles and the three members a download needs are therefore set by hand.
    radioButtonAudioList.first()->setChecked(true);
    label1AudioList.first()->setStyleSheet(kSelectedStyle);
    label5AudioList.first()->setStyleSheet(framed(kSelectedStyle, "frame-b.png"));
    label3AudioList.first()->setStyleSheet(kSelectedStyle);
    formatAudio = tables.text0audioList.first();
    sizeAudio = tables.text2audioList.value(0);
    audioext = tables.text1audioList.value(0);
    for (QRadioButton *radio : std::as_const(radioButtonAudioList))
        connect(radio, &QAbstractButton::toggled, this, [this, radio] { radioAudioClick(radio); });
    scrollAudio->hide();
}

void FormatDialog::buildHeader()
{
    label_title = new QLabel(this);
    label_title->setGeometry(50, 32, 300, 20);
    label_title->setStyleSheet(QStringLiteral("color: #2d5283;font-size:14px;font-family:Calibri;"));
    // Titles come from web pages: never let one be read as markup.
    label_title->setTextFormat(Qt::PlainText);
    label_title->setText(m_info.title.value_or(QString()));

    label_title_bottom = new QLabel(this);
    label_title_bottom->setGeometry(50, 59, 150, 20);
    label_title_bottom->setStyleSheet(kCaptionStyle);
    label_title_bottom->setText(QStringLiteral("Download Video:"));

    label_time = new QLabel(this);
    label_time->setObjectName(QStringLiteral("label_time"));
    label_time->setGeometry(392, 36, 15, 15);
    label_time->setStyleSheet(borderImage(QStringLiteral("time.png")));

    label_duration = new QLabel(this);
    label_duration->setGeometry(417, 33, 48, 20);
    label_duration->setStyleSheet(kCaptionStyle);
    // Information without a duration shows "--:--", as the job row does.
    label_duration->setText(durationText(m_info.duration));

    label_close = new QPushButton(this);
    label_close->setObjectName(QStringLiteral("label_close"));
    label_close->setGeometry(495, 10, 12, 12);
    label_close->setStyleSheet(borderImage(QStringLiteral("close2.png")));
    label_close->setAccessibleName(tr("Close"));
    // Otherwise it takes the first focus, and Enter or Space on a freshly
    // opened dialog would close it and with it the row.
    label_close->setFocusPolicy(Qt::NoFocus);
    connect(label_close, &QPushButton::clicked, this, &FormatDialog::formatClose);
}

// Unlike the audio frame, this one is built even with no rows, so switching modes can use scroll
// without a test. With no rows, format and size keep their initial values.
void FormatDialog::buildVideoList()
{
    scroll = buildListFrame(&topFiller);
    auto *group = new QButtonGroup(this);
    const int rows = tables.text0List.size();
    for (int i = 0; i < rows; ++i) {
        const int y = kRowTop + kRowStep * i;
        auto *radio = addRadio(topFiller, i);
        group->addButton(radio);
        radioButtonList.append(radio);
        label1List.append(addLabel(topFiller, {51, y, 100, 24}, tables.text1List.value(i), kOptionStyle));
        QLabel *height = addLabel(topFiller, {148, y, 80, 18}, tables.text3List.value(i) + QLatin1Char('p'),
                                  framed(kValueStyle, "frame-g.png"));
        height->setAlignment(Qt::AlignCenter);
        label5List.append(height);
        label3List.append(addLabel(topFiller, {301, y, 100, 24}, tables.text4List.value(i), kValueStyle));
    }
    if (rows > 0) {
        // Checked before the handlers are connected, as in the audio list, so the highlight and
        // the chosen id and size are set here.
        radioButtonList.first()->setChecked(true);
        label1List.first()->setStyleSheet(kSelectedStyle);
        label5List.first()->setStyleSheet(framed(kSelectedStyle, "frame-b.png"));
        label3List.first()->setStyleSheet(kSelectedStyle);
        format = tables.text0List.first();
        size = tables.text4List.value(0);
    }
    for (QRadioButton *radio : std::as_const(radioButtonList))
        connect(radio, &QAbstractButton::toggled, this, [this, radio] { radioClick(radio); });
}

QLabel *FormatDialog::addOptionLabel(const QRect &geometry, const QString &text, const QString &style)
{
    auto *label = new QLabel(this);
    label->setGeometry(geometry);
    label->setStyleSheet(style);
    label->setText(text);
    return label;
}

void FormatDialog::buildModeButtons()
{
    radioVideo = new QRadioButton(this);
    // "0" and "1" are the mode codes: radioVideoOrAudioClick tells the two buttons apart by these
    // names.
    radioVideo->setObjectName(QStringLiteral("0"));
    radioVideo->setGeometry(50, 300, 71, 24);
    radioVideo->setStyleSheet(radioStyle());
    radioVideo->setChecked(true);
    labelVideo = addOptionLabel({71, 300, 150, 24}, QStringLiteral("Download Video"), kOptionStyle);

    radioAudio = new QRadioButton(this);
    radioAudio->setObjectName(QStringLiteral("1"));
    radioAudio->setGeometry(250, 300, 71, 24);
    radioAudio->setStyleSheet(radioStyle());
    labelAudio = addOptionLabel({271, 300, 150, 24}, QStringLiteral("Download Audio"), kOptionStyle);
    // Without audio the button and its label are hidden, not left out, so both pointers are valid
    // in either case.
    const bool audioOffered = scrollAudio != nullptr;
    radioAudio->setVisible(audioOffered);
    labelAudio->setVisible(audioOffered);

    modeGroup = new QButtonGroup(this);
    modeGroup->addButton(radioVideo);
    modeGroup->addButton(radioAudio);
    for (QRadioButton *mode : {radioVideo, radioAudio})
        connect(mode, &QAbstractButton::toggled, this, [this, mode] { radioVideoOrAudioClick(mode); });
}

void FormatDialog::buildOptions()
{
    checkSubtitle = new QCheckBox(this);
    checkSubtitle->setGeometry(52, 340, 20, 24);
    labelSubtitle = addOptionLabel({75, 338, 150, 24}, QStringLiteral("Download Subtitle"), kOptionStyle);
    checkThumbnail = new QCheckBox(this);
    checkThumbnail->setGeometry(252, 340, 20, 24);
    labelThumbnail = addOptionLabel({275, 338, 150, 24}, QStringLiteral("Download Thumbnail"), kOptionStyle);
    connect(checkSubtitle, &QAbstractButton::toggled, this,
            [this](bool on) { changesb(on ? Qt::Checked : Qt::Unchecked); });
    connect(checkThumbnail, &QAbstractButton::toggled, this,
            [this](bool on) { changecb(on ? Qt::Checked : Qt::Unchecked); });
}

void FormatDialog::buildSaveRow()
{
    label_save = addOptionLabel({50, 402, 80, 20}, QStringLiteral("Save to: "), kCaptionStyle);
    label_save->setObjectName(QStringLiteral("label_save"));

    lineEdit = new QLineEdit(this);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    lineEdit->setGeometry(50, 432, 312, 30);
    // Not editable by hand: the path changes only through Browse, and currentChoice reads the
    // folder from this text.
    lineEdit->setEnabled(false);
    lineEdit->setStyleSheet(
        QStringLiteral("background-color: #ffffff;color: #797c8a;font-size:14px;font-family:Calibri;"));
    lineEdit->setText(globalPath.isEmpty() ? startFolder() : globalPath);

    pushButton1 = new QPushButton(this);
    pushButton1->setObjectName(QStringLiteral("pushButton1"));
    pushButton1->setGeometry(384, 432, 85, 30);
    pushButton1->setStyleSheet(buttonStyle(16));
    pushButton1->setText(QStringLiteral("Browse"));
    connect(pushButton1, &QPushButton::clicked, this, &FormatDialog::browseClick);

    pushButton = new QPushButton(this);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    pushButton->setGeometry(185, 492, 150, 40);
    pushButton->setStyleSheet(buttonStyle(20));
    pushButton->setText(QStringLiteral("Download"));
    connect(pushButton, &QPushButton::clicked, this, &FormatDialog::downClick);
}

// Runs for both halves of a change. Going from row 0 to row 2 calls it once for row 0, which only
// loses its highlight, and once for row 2, which also stores its format and size. The order of the
// two calls does not matter, since an unchecked row writes no member.
void FormatDialog::radioClick(QAbstractButton *button)
{
    const int i = rowIndex(button, radioButtonList);
    if (i < 0)
        return;
    const bool on = button->isChecked();
    if (on) {
        format = tables.text0List.value(i);
        size = tables.text4List.value(i);
    }
    const QString &style = on ? kSelectedStyle : kOptionStyle;
    label1List.at(i)->setStyleSheet(style);
    label5List.at(i)->setStyleSheet(framed(style, on ? "frame-b.png" : "frame-g.png"));
    label3List.at(i)->setStyleSheet(style);
}

// The audio counterpart of radioClick. It also stores the extension, which is the same text the
// row shows in its first column.
void FormatDialog::radioAudioClick(QAbstractButton *button)
{
    const int i = rowIndex(button, radioButtonAudioList);
    if (i < 0)
        return;
    const bool on = button->isChecked();
    if (on) {
        formatAudio = tables.text0audioList.value(i);
        sizeAudio = tables.text2audioList.value(i);
        audioext = tables.text1audioList.value(i);
    }
    const QString &style = on ? kSelectedStyle : kOptionStyle;
    label1AudioList.at(i)->setStyleSheet(style);
    label5AudioList.at(i)->setStyleSheet(style);
    label3AudioList.at(i)->setStyleSheet(style);
}

void FormatDialog::radioVideoOrAudioClick(QAbstractButton *button)
{
    // A switch toggles both buttons; only the one that became checked acts, so the lists are
    // swapped once.
    if (!button || !button->isChecked())
        return;
    const bool audio = button->objectName() == QLatin1String("1");
    if (audio && !scrollAudio)
        return;
    // Only visibility changes. Each list keeps its selected row and its own members, so going back
    // to video finds the earlier choice still in place.
    scroll->setVisible(!audio);
    if (scrollAudio)
        scrollAudio->setVisible(audio);
    downloadVideoOrAudio = audio ? QStringLiteral("1") : QStringLiteral("0");
    label_title_bottom->setText(audio ? QStringLiteral("Download Audio:") : QStringLiteral("Download Video:"));
}

// Serves the thumbnail box, changesb the subtitle box. Any state other than Checked counts as off.
void FormatDialog::changecb(int state)
{
    downloadThumnail = state == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0");
}

void FormatDialog::changesb(int state)
{
    downloadSubtitle = state == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0");
}

QString FormatDialog::pickFolder(QWidget *parent)
{
    // A cancelled dialog gives an empty text, which leaves globalPath as it was and makes
    // browseClick keep the folder shown.
    const QString chosen = folderPicker ? folderPicker(parent, startFolder()) : QString();
    if (!chosen.isEmpty())
        globalPath = chosen;
    return chosen;
}

void FormatDialog::browseClick()
{
    const QString chosen = pickFolder(this);
    if (!chosen.isEmpty())
        lineEdit->setText(chosen);
}

QVariantList FormatDialog::currentChoice() const
{
    ChoiceFields fields;
    fields.folder = lineEdit->text();
    fields.url = m_url;
    fields.duration = m_info.duration;
    fields.row = m_row;
    fields.audio = downloadVideoOrAudio == QLatin1String("1");
    // Id and size text come from the list of the current mode; the selection in the hidden list is
    // ignored. The audio extension is passed in both modes. In audio mode formatChoice sets the
    // merge flag to false, in video mode to tables.hasM4a.
    fields.formatId = fields.audio ? formatAudio : format;
    fields.sizeText = fields.audio ? sizeAudio : size;
    fields.audioExt = audioext;
    fields.thumbnail = downloadThumnail == QLatin1String("1");
    fields.subtitles = downloadSubtitle == QLatin1String("1");
    return formatChoice(tables, fields);
}

// True for the first caller only. m_finished is not set back here, so a second click, or Escape
// after Download, does nothing, and a new choice needs a new dialog.
bool FormatDialog::finishOnce()
{
    if (m_finished)
        return false;
    m_finished = true;
    return true;
}

void FormatDialog::downClick()
{
    if (!finishOnce())
        return;
    // Taken before anything is hidden or reported, so the receiver gets the state as it was at the
    // click.
    const QVariantList choice = currentChoice();
    hide();
    emit format_finish_signal(choice);
}

void FormatDialog::formatClose()
{
    if (!finishOnce())
        return;
    // Closing uses the same signal with two entries, "close" and the row, where a download sends
    // thirteen beginning with the folder; receivers have to tell them apart. hide() still runs on
    // this object afterwards, so a directly connected receiver must not delete the dialog inside
    // its slot.
    emit format_finish_signal({QStringLiteral("close"), m_row});
    hide();
}

// QDialog calls this for Escape. Its own version would hide the dialog without
// format_finish_signal, and the receiver would not learn that the row was given up.
void FormatDialog::reject()
{
    formatClose();
}

// With no title bar to hold, the window is dragged by its own surface. Press, move and release
// must all be passed on for a drag to begin, follow the mouse and end.
void FormatDialog::mousePressEvent(QMouseEvent *event)
{
    dragPress(this, event);
}

void FormatDialog::mouseMoveEvent(QMouseEvent *event)
{
    dragMove(this, event);
}

void FormatDialog::mouseReleaseEvent(QMouseEvent *)
{
    dragRelease();
}
