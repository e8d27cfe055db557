/*
 * Lets the user choose entries of a list, a quality and a folder, and keeps its count and its
 * marks current while entries still come in. The constructor builds the header, the view and the
 * rows of controls, and only then connects the model and fills in the first state. Entries arrive
 * through addEntries(); changed ticks come back as the model's tickedCountChanged and end in
 * showCount(), which also enables the Download button. A new folder leads to markDownloaded(),
 * which picks the archive index for it and gives the model a callback to ask. The choice is read
 * through chosenEntries(), rule() and folder().
 */
#include "lists/listdialog.h"
#include "app/dropshadow.h"
#include "app/imagepath.h"
#include "formats/formatdialog.h"
#include "jobs/archiveindex.h"
#include "jobs/archives.h"
#include "jobs/downloadarchive.h"
#include "jobs/entryrange.h"
#include "lists/entrymodel.h"
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const QString kTitleStyle = QStringLiteral("color: #2d5283;font-size:18px;font-family:Calibri;");
const QString kCaptionStyle = QStringLiteral("color: #797c8a;font-size:14px;font-family:Calibri;");
const QString kFieldStyle =
    QStringLiteral("background-color: #ffffff;color: #797c8a;font-size:14px;font-family:Calibri;"
                   "border:1px solid #e3e4ea;border-radius:4px;padding:2px 6px;");
const QString kListStyle = QStringLiteral(
    "QTreeView{background-color:#ffffff;border:none;font-size:14px;font-family:Calibri;color:#2d5283;}"
    "QHeaderView::section{background-color:#ffffff;color:#797c8a;border:none;font-family:Calibri;font-size:13px;"
    "padding:4px;}"
    "QScrollBar::vertical{background:#EDEDED;width:10px;border-radius:4px;}"
    "QScrollBar::handle:vertical{background:#99C2F3;min-height:20px;border-radius:4px;}"
    "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}"
    "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:#EDEDED;}");
const QString kSmallButtonStyle =
    QStringLiteral("QPushButton{color:#008cdd;background:transparent;border:none;font-size:14px;font-family:Calibri;}"
                   "QPushButton:hover{text-decoration:underline;}");

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(kCaptionStyle);
    return label;
}

// A title of any length on one line: cut to the room it is given, whole in
// its tooltip.
class ElidedLabel : public QLabel {
public:
    // The label stays without text until its first resize, when the width to cut to is known.
    ElidedLabel(const QString &text, QWidget *parent) : QLabel(parent), m_text(text)
    {
        setTextFormat(Qt::PlainText); // titles come from outside
        setToolTip(text);
        // Ignoring the hint's width lets the layout make the label narrower than its text.
        // Otherwise a long title would push the dialog wider.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // Measures the full title, not the cut text, so the hint does not shrink each time the title
    // is cut.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_text), QLabel::sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Cuts from the kept full title each time, so a wider label shows more of it again.
        setText(fontMetrics().elidedText(m_text, Qt::ElideRight, width()));
    }

private:
    QString m_text;
};
} // namespace

// Makes a box for one line of controls and returns its layout; the box itself comes back through
// the pointer. The box starts as a child of the dialog and moves to the right parent when it is
// added to a layout there.
QHBoxLayout *ListDialog::lineOfControls(QWidget **box)
{
    *box = new QWidget(this);
    auto *row = new QHBoxLayout(*box);
    row->setContentsMargins(0, 0, 0, 0);
    return row;
}

// The heights offered, tallest first. The order matters twice: the quality box lists them this
// way, and rule() takes the first one as the greatest.
const QList<int> &ListDialog::heightLadder()
{
    static const QList<int> ladder{2160, 1440, 1080, 720, 480, 360, 240, 144};
    return ladder;
}

ListDialog::ListDialog(const QString &title, int maxEntries, const QString &archiveSetting, Archives *archives)
    : m_model(new EntryModel(this)), m_archiveSetting(archiveSetting), m_archives(archives), m_maxEntries(maxEntries)
{
    setObjectName(QStringLiteral("ListDialog"));
    setWindowTitle(title);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    // The window itself is see-through, so the corners outside the panel's rounded border show
    // what lies behind.
    setAttribute(Qt::WA_TranslucentBackground);
    resize(680, 640);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("listPanel"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setStyleSheet(QStringLiteral("#listPanel{background-color: #F2F2F7;border-radius:8px;}"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);

    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(40, 24, 40, 24);
    layout->setSpacing(12);
    layout->addWidget(buildHeader(title));

    m_view = new QTreeView(panel);
    m_view->setObjectName(QStringLiteral("entries"));
    m_view->setModel(m_model);
    // Thousands of entries: every row the same height, so the view never
    // measures them one by one.
    m_view->setUniformRowHeights(true);
    // No branch marks, no folding by the user and no indentation make the tree look like a plain
    // list. Code can still expand rows, which the rowsInserted handler below relies on.
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(false);
    m_view->setIndentation(0);
    m_view->setAllColumnsShowFocus(true);
    m_view->setStyleSheet(kListStyle);
    // The title column takes the room that is left. The last column would stretch by default and
    // take a share of it.
    m_view->header()->setStretchLastSection(false);
    m_view->header()->setSectionResizeMode(EntryModel::TitleColumn, QHeaderView::Stretch);
    m_view->header()->resizeSection(EntryModel::IndexColumn, 80);
    m_view->header()->resizeSection(EntryModel::DurationColumn, 80);
    m_view->header()->resizeSection(EntryModel::StateColumn, 100);
    m_view->setGraphicsEffect(standardShadow(m_view, 0));
    layout->addWidget(m_view, 1);

    layout->addWidget(buildSelectionRow());
    layout->addWidget(buildRuleRow());
    layout->addWidget(buildSaveRow());

    m_download = new QPushButton(tr("Download"), panel);
    m_download->setObjectName(QStringLiteral("download"));
    m_download->setFixedSize(150, 40);
    m_download->setStyleSheet(FormatDialog::buttonStyle(20, true));
    // Enter presses this button. The other push buttons give up autoDefault, because a focused
    // button with it would become the default in its place.
    m_download->setDefault(true);
    connect(m_download, &QPushButton::clicked, this, &QDialog::accept);
    auto *cancel = new QPushButton(tr("Cancel"), panel);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setStyleSheet(kSmallButtonStyle);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addSpacing(16);
    buttons->addWidget(m_download);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // showCount() uses the count label and the Download button, so both have to exist before this
    // connection is made.
    connect(m_model, &EntryModel::tickedCountChanged, this, &ListDialog::showCount);
    // The title of a list inside the list spans the row, its entries open below it.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent, int first, int last) {
        // Rows with a valid parent are entries below a title. That title was spanned and expanded
        // when its own row came, so nothing is left to do.
        if (parent.isValid())
            return;
        for (int row = first; row <= last; ++row) {
            if (m_model->isGroup(m_model->index(row, 0))) {
                m_view->setFirstColumnSpanned(row, QModelIndex(), true);
                m_view->expand(m_model->index(row, 0));
            }
        }
    });
    // Gives the model its first callback, even when there is no archive at all.
    markDownloaded();
    showCount();
    m_download->setFocus();
}

// Builds the title line with its close button and, below it, the count line. It sets m_count,
// which showCount() writes to.
QWidget *ListDialog::buildHeader(const QString &title)
{
    auto *header = new QWidget(this);
    auto *lines = new QVBoxLayout(header);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    QWidget *top = nullptr;
    QHBoxLayout *row = lineOfControls(&top);
    auto *titleLabel = new ElidedLabel(title, top);
    titleLabel->setObjectName(QStringLiteral("listTitle"));
    titleLabel->setStyleSheet(kTitleStyle);
    // The count has a line of its own, the dialog's whole width: it grows
    // with the list, and other languages say it at greater length.
    m_count = caption(QString(), header);
    m_count->setObjectName(QStringLiteral("listCount"));
    auto *close = new QPushButton(top);
    close->setObjectName(QStringLiteral("listClose"));
    // The button shows only an image, so its accessible name has to say what it does.
    close->setAccessibleName(tr("Cancel"));
    close->setFixedSize(20, 20);
    close->setStyleSheet(borderImage(QStringLiteral("close.png")) + QLatin1Char(';'));
    close->setAutoDefault(false);
    // Without focus of its own, the close button cannot take it from the Download button.
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(titleLabel, 1);
    row->addSpacing(12);
    row->addWidget(close);
    lines->addWidget(top);
    lines->addWidget(m_count);
    return header;
}

// Builds the two selection buttons and the range field. All three act on the model's ticks
// directly, and the count follows by the model's signal.
QWidget *ListDialog::buildSelectionRow()
{
    QWidget *box = nullptr;
    QHBoxLayout *row = lineOfControls(&box);
    auto *all = new QPushButton(tr("Select all"), box);
    auto *none = new QPushButton(tr("Select none"), box);
    for (QPushButton *button : {all, none}) {
        button->setStyleSheet(kSmallButtonStyle);
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    connect(all, &QPushButton::clicked, this, [this] { m_model->tickAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { m_model->tickAll(false); });
    row->addStretch(1);
    row->addWidget(caption(tr("Entries:"), box));
    m_range = new QLineEdit(box);
    m_range->setObjectName(QStringLiteral("range"));
    m_range->setPlaceholderText(QStringLiteral("1-20, 25, 30-"));
    m_range->setStyleSheet(kFieldStyle);
    m_range->setFixedWidth(200);
    // textEdited comes only from typing by the user, not from text set in code.
    connect(m_range, &QLineEdit::textEdited, this, &ListDialog::rangeEdited);
    row->addWidget(m_range);
    return box;
}

QWidget *ListDialog::buildRuleRow()
{
    QWidget *box = nullptr;
    QHBoxLayout *row = lineOfControls(&box);
    row->addWidget(caption(tr("Quality:"), box));
    m_rule = new QComboBox(box);
    m_rule->setObjectName(QStringLiteral("rule"));
    m_rule->setStyleSheet(kFieldStyle);
    // Each item carries its height as data, so rule() need not read it back from the translated
    // text.
    for (int height : heightLadder())
        m_rule->addItem(tr("Up to %1p").arg(height), height);
    // The height 0 stands for audio only; no video height in the ladder is 0.
    m_rule->addItem(tr("Audio only"), 0);
    m_rule->setToolTip(tr("Each video comes in the best height up to this one, or else the lowest it has."));
    row->addWidget(m_rule);
    row->addSpacing(24);
    m_subtitles = new QCheckBox(tr("Subtitles"), box);
    m_thumbnail = new QCheckBox(tr("Thumbnail"), box);
    for (QCheckBox *check : {m_subtitles, m_thumbnail}) {
        check->setStyleSheet(kCaptionStyle);
        row->addWidget(check);
    }
    row->addStretch(1);
    return box;
}

// Builds the folder line. The field is disabled, so the folder changes only through the Browse
// button.
QWidget *ListDialog::buildSaveRow()
{
    QWidget *box = nullptr;
    QHBoxLayout *row = lineOfControls(&box);
    row->addWidget(caption(tr("Save to:"), box));
    m_folder = new QLineEdit(box);
    m_folder->setObjectName(QStringLiteral("folder"));
    m_folder->setEnabled(false);
    m_folder->setStyleSheet(kFieldStyle);
    // The text is set before textChanged is connected, so the first run of markDownloaded() is the
    // one at the end of the constructor.
    m_folder->setText(FormatDialog::globalPath.isEmpty() ? FormatDialog::startFolder() : FormatDialog::globalPath);
    // What was downloaded before depends on where to.
    connect(m_folder, &QLineEdit::textChanged, this, &ListDialog::markDownloaded);
    row->addWidget(m_folder, 1);
    auto *browse = new QPushButton(tr("Browse"), box);
    browse->setObjectName(QStringLiteral("browse"));
    browse->setFixedSize(85, 30);
    browse->setStyleSheet(FormatDialog::buttonStyle(16, true));
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, &ListDialog::browseClick);
    row->addWidget(browse);
    return box;
}

// An empty result leaves the folder as it was. A different one changes the field's text, which by
// itself leads to markDownloaded().
void ListDialog::browseClick()
{
    const QString chosen = FormatDialog::pickFolder(this);
    if (!chosen.isEmpty())
        m_folder->setText(chosen);
}

// Applies a typed range at once. Text that cannot be parsed, and a range that is empty, leave the
// ticks untouched.
void ListDialog::rangeEdited(const QString &text)
{
    const std::optional<EntryRange> range = EntryRange::parse(text);
    // Half-typed ranges ("3-") are ranges too; a text that is none shows so.
    m_range->setProperty("invalid", !range);
    // The added border colour comes after the border in the same style sheet and so wins over it.
    // Going back to kFieldStyle removes the red again.
    m_range->setStyleSheet(range ? kFieldStyle : kFieldStyle + QStringLiteral("border-color:#d9534f;"));
    if (range && !range->isEmpty())
        m_model->tickRange(*range);
}

// Switches to the archive index that belongs to the current folder and archive setting.
void ListDialog::markDownloaded()
{
    // The connections to the former index go first, or its signals would still set off
    // archiveRead() after the folder has changed. On the first call there is nothing to
    // disconnect, which does no harm.
    disconnect(m_archiveReady);
    disconnect(m_archiveChanged);
    m_archive = m_archives ? m_archives->at(DownloadArchive::pathFor(folder(), m_archiveSetting)) : nullptr;
    if (m_archive) {
        m_archiveReady = connect(m_archive, &ArchiveIndex::ready, this, &ListDialog::archiveRead);
        m_archiveChanged = connect(m_archive, &ArchiveIndex::changed, this, &ListDialog::archiveRead);
    }
    // Called without waiting for ready, so the former folder's callback is replaced at once. When
    // the index reports ready or changed, the marks are worked out again.
    archiveRead();
}

void ListDialog::archiveRead()
{
    // The model keeps the callback and may call it after the index is gone. The copied QPointer is
    // null by then, and every entry counts as not downloaded. A plain pointer would dangle.
    const QPointer<ArchiveIndex> archive = m_archive;
    m_model->setDownloaded([archive](const QString &id) { return archive && archive->contains(id); });
}

// Takes the next batch while the list is being read. The entries go into the model first, so that
// the range below reaches them too.
void ListDialog::addEntries(const QList<ListEntry> &entries)
{
    m_model->append(entries);
    // A range typed before these entries came applies to them too.
    const std::optional<EntryRange> range = EntryRange::parse(m_range->text());
    if (range && !range->isEmpty())
        m_model->tickRange(*range);
}

// Sets the number the list claims to hold. With 0 or less, showCount() leaves out the "of" form.
void ListDialog::setExpectedCount(int count)
{
    m_expected = count;
    showCount();
}

// Ends the reading: the count becomes final, and the note appears as the count's tooltip.
void ListDialog::readingDone(bool truncated, const QString &note)
{
    m_done = true;
    m_truncated = truncated;
    m_note = note;
    showCount();
}

// Rewrites the count line and switches the Download button. It runs after every change to the
// ticks, the expected count or the reading state.
void ListDialog::showCount()
{
    const QLocale locale;
    const int entries = m_model->entryCount();
    // A truncated list is named by its limit, whatever else is known. While reading, 200 entries
    // of an expected 5000 with a limit of 1000 show as 200 of 1000. Once more entries have come
    // than that smaller number, the text falls back to "so far", as a total below the count would
    // make no sense.
    QString text;
    if (m_truncated)
        text = tr("first %1 entries").arg(locale.toString(m_maxEntries));
    else if (!m_done && m_expected > 0 && entries <= std::min(m_expected, m_maxEntries))
        // What the list says it holds, as far as it will be read.
        text = tr("%1 of %2 entries").arg(locale.toString(entries), locale.toString(std::min(m_expected, m_maxEntries)));
    else if (!m_done)
        text = tr("%1 entries so far…").arg(locale.toString(entries));
    else
        text = entries == 1 ? tr("1 entry") : tr("%1 entries").arg(locale.toString(entries));
    text += QStringLiteral(" · ") + tr("%1 chosen").arg(locale.toString(m_model->tickedCount()));
    m_count->setText(text);
    m_count->setToolTip(m_note);
    // With nothing ticked there is nothing to download.
    m_download->setEnabled(m_model->tickedCount() > 0);
}

QList<ListEntry> ListDialog::chosenEntries() const { return m_model->tickedEntries(); }

// Turns the controls into a rule. "Up to 720p" gives height 720 with audio off. "Audio only"
// carries 0, which turns audio on and sets the height to the ladder's first, 2160, so the rule
// never holds a height of 0.
ListRule ListDialog::rule() const
{
    ListRule rule;
    const int height = m_rule->currentData().toInt();
    rule.audio = height == 0;
    rule.height = rule.audio ? heightLadder().first() : height;
    rule.thumbnail = m_thumbnail->isChecked();
    rule.subtitles = m_subtitles->isChecked();
    return rule;
}

QString ListDialog::folder() const { return m_folder->text(); }

void ListDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Enter downloads from the start.
    m_download->setFocus();
}

// The frameless window has no title bar to move it by, so the mouse events are passed on to the
// drag helpers.
void ListDialog::mousePressEvent(QMouseEvent *event) { dragPress(this, event); }
void ListDialog::mouseMoveEvent(QMouseEvent *event) { dragMove(this, event); }
void ListDialog::mouseReleaseEvent(QMouseEvent *) { dragRelease(); }
