/*
 * Builds the page that lists a room's scored answers and saves them as a CSV file. The scores and
 * members slices hold the data; their change signals lead to rebuildRows(), which throws away the
 * rows and makes new ones through the helpers above the class, and no row is edited in place.
 * Refreshing asks the scores slice to reload and leaves the redraw to those signals. Exporting
 * runs as a coroutine through download, save dialog and write, and since the page can be destroyed
 * at its waits, it checks a guarded pointer before using the page again. m_exporting is the state
 * that the export button and its spinner are drawn from.
 */
#include "features/scoring/scoreboard_page.h"

#include "core/detached_task.h"
#include "core/network/api_exception.h"
#include "features/scoring/csv_file_name.h"
#include "formula_view/question_text_view.h"
#include "session/classroom/classroom_members.h"
#include "session/classroom/classroom_scores.h"
#include "ui/elided_label.h"
#include "ui/file_dialogs.h"
#include "ui/icons.h"
#include "ui/labels.h"
#include "ui/notice.h"
#include "ui/progress_spinner.h"
#include "ui/theme.h"
#include "ui/top_bar.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSaveFile>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int exportSpinnerSize = 20;
constexpr int badgeDiameter = 40;
const QString saveDialogTitle = QStringLiteral("保存成绩单 CSV");
const QString csvFilter = QStringLiteral("CSV (*.csv)");

// Works on a copy of the widget's font, so family and other attributes stay as they were. The
// colour is stored as a palette role, not a fixed value, and so follows later palette changes.
// Returning the widget with its own type lets callers wrap a `new` expression.
template<typename Widget>
Widget *styled(Widget *widget, int pixelSize, QFont::Weight weight, QPalette::ColorRole color)
{
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    widget->setFont(font);
    widget->setForegroundRole(color);
    return widget;
}

ElidedLabel *rowText(const QString &objectName, const QString &text, int maxLines, int pixelSize,
                     QPalette::ColorRole color, QWidget *parent)
{
    auto *label = styled(new ElidedLabel(text, maxLines, parent), pixelSize, QFont::Normal, color);
    label->setObjectName(objectName);
    return label;
}

// The score in a round badge at the end of a row.
QLabel *scoreBadge(qint64 score, QWidget *parent)
{
    const AppColorScheme colors = createAppTheme().colors;
    auto *badge = new QLabel(QString::number(score), parent);
    badge->setObjectName(QStringLiteral("scoreBadge"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(badgeDiameter, badgeDiameter);
    styled(badge, 14, QFont::DemiBold, QPalette::WindowText);
    // The first arg() call fills %1 and %2 together, the second the remaining %3. A radius of half
    // the diameter, 40 / 2 = 20, turns the square label into a circle. The style sheet's colour
    // takes precedence over the palette role set by styled().
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; }")
                             .arg(colors.primaryContainer.name(), colors.onPrimaryContainer.name())
                             .arg(badgeDiameter / 2));
    return badge;
}

// One scored answer: who and how much, the question, the comment and when.
QWidget *scoreRow(const StudentScore &entry, const QString &studentName, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("scoreRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(16);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QString title = studentName + QStringLiteral(" · ") + QString::number(entry.score) + QStringLiteral(" 分");
    texts->addWidget(rowText(QStringLiteral("scoreRowTitle"), title, 1, 16, QPalette::WindowText, row));
    // The stem's preview with its formulas typeset on one line, or the item's id when there is none.
    const QString preview = entry.stemPreview.value_or(QString());
    // A missing preview and an empty one are treated alike, because value_or() has already turned
    // the first into the second.
    QWidget *question = preview.isEmpty()
        ? rowText(QString(), entry.itemId, 1, 14, QPalette::PlaceholderText, row)
        : questionTextView(preview, QString(), QuestionTextStyle{14, row->palette().color(QPalette::PlaceholderText)},
                           row, 1);
    // Named here, after the choice, so that both kinds of widget carry the same object name.
    question->setObjectName(QStringLiteral("scoreRowQuestion"));
    texts->addWidget(question);
    if (entry.comment && !entry.comment->isEmpty())
        texts->addWidget(
            rowText(QStringLiteral("scoreRowComment"), *entry.comment, 2, 14, QPalette::PlaceholderText, row));
    // An answer without a time gets no time line. The time is converted to the local zone first:
    // 01:30 UTC reads 09:30 on a machine at UTC+8.
    if (entry.scoredAt) {
        const QString time = entry.scoredAt->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        texts->addWidget(rowText(QStringLiteral("scoreRowTime"), time, 1, 12, QPalette::PlaceholderText, row));
    }
    // The texts take all the spare width, so the badge keeps its fixed size at the right edge.
    layout->addLayout(texts, 1);
    layout->addWidget(scoreBadge(entry.score, row), 0, Qt::AlignVCenter);
    return row;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setProperty("role", QStringLiteral("divider"));
    return line;
}

// Shown instead of the list while nothing has been scored.
QWidget *emptyState(QWidget *parent)
{
    auto *area = new QWidget(parent);
    area->setObjectName(QStringLiteral("scoresEmpty"));
    auto *layout = new QVBoxLayout(area);
    layout->setSpacing(12);
    // Equal stretches here and after the text keep the pair vertically centred at any height.
    layout->addStretch(1);
    auto *icon = new QLabel(area);
    icon->setPixmap(materialIcon(QStringLiteral("assignment"), area->palette().color(QPalette::Dark), 56).pixmap(56));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto *text = styled(new QLabel(QStringLiteral("尚未评分"), area), 16, QFont::Medium, QPalette::WindowText);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addStretch(1);
    return area;
}

// Writes the file whole or not at all; returns the failure's text.
std::optional<QString> writeFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file that replaces the target only in commit(). Each step
    // runs only if the one before succeeded; returning early lets the destructor discard the
    // temporary file, so a file already at the path keeps its content. The size comparison catches
    // both an error (-1) and a short write.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace

// The initialisers depend on the declaration order in the class: the button needs the top bar as
// its parent, and the spinner needs the button. m_rows starts without a parent and gets one when
// it is set on the scrolled column.
ScoreboardPage::ScoreboardPage(ScoresSlice &scores, const MembersSlice &members, QWidget *parent)
    : QWidget(parent)
    , m_scores(scores)
    , m_members(members)
    , m_topBar(new TopBar(QStringLiteral("本课成绩单"), this))
    , m_exportButton(new QToolButton(m_topBar))
    , m_exportSpinner(new ProgressSpinner(exportSpinnerSize, m_exportButton))
    , m_body(new QStackedWidget(this))
    , m_rows(new QVBoxLayout)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_topBar);
    layout->addWidget(m_body, 1);

    const QColor iconColor = palette().color(QPalette::WindowText);
    m_exportButton->setObjectName(QStringLiteral("exportScoresButton"));
    nameIconControl(m_exportButton, QStringLiteral("导出 CSV"));
    m_exportButton->setIconSize(QSize(24, 24));
    // The spinner stands in the icon's place while a download runs.
    auto *spinnerPlace = new QHBoxLayout(m_exportButton);
    spinnerPlace->setContentsMargins(0, 0, 0, 0);
    spinnerPlace->addWidget(m_exportSpinner, 0, Qt::AlignCenter);
    m_exportSpinner->hide();
    connect(m_exportButton, &QToolButton::clicked, this, [this] { startDetached(exportCsv()); });
    m_topBar->addTrailingWidget(m_exportButton);

    auto *refreshButton = new QToolButton(m_topBar);
    refreshButton->setObjectName(QStringLiteral("refreshScoresButton"));
    nameIconControl(refreshButton, QStringLiteral("刷新"));
    refreshButton->setIcon(materialIcon(QStringLiteral("refresh"), iconColor));
    refreshButton->setIconSize(QSize(24, 24));
    connect(refreshButton, &QToolButton::clicked, this, [this] { startDetached(refresh()); });
    m_topBar->addTrailingWidget(refreshButton);

    auto *scroll = new QScrollArea(m_body);
    scroll->setAccessibleName(QStringLiteral("成绩列表"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *column = new QWidget(scroll);
    // The layout has to be on the column before setWidget() below, as QScrollArea requires, and
    // before the first rebuildRows(), which finds the column through the layout's parent.
    column->setLayout(m_rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    scroll->setWidget(column);
    // The order of these two calls fixes the stack's indexes: 0 is the list, 1 the empty state.
    // rebuildRows() selects by these numbers.
    m_body->addWidget(scroll);
    m_body->addWidget(emptyState(m_body));

    // The export button follows the level, which the scores slice shows.
    connect(&m_scores, &ScoresSlice::changed, this, [this] {
        showExportState();
        rebuildRows();
    });
    // The rows show names; the members' other changes leave them as they are.
    connect(&m_members, &MembersSlice::changed, this, [this] {
        if (m_members.memberDisplayNames() != m_shownNames)
            rebuildRows();
    });
    // The signals report only later changes, so the state the slices already hold is drawn once
    // here.
    showExportState();
    rebuildRows();
}

void ScoreboardPage::showExportState()
{
    // Derives everything from the slice and m_exporting, so it can be called at any time and in
    // any order. The null icon clears the arrow, which would otherwise be drawn under the spinner.
    m_exportButton->setVisible(m_scores.supportsScoreExport());
    m_exportButton->setEnabled(!m_exporting);
    m_exportButton->setIcon(
        m_exporting ? QIcon() : materialIcon(QStringLiteral("download"), palette().color(QPalette::WindowText)));
    m_exportSpinner->setVisible(m_exporting);
}

// Shown at once, so a second press cannot start a second download.
void ScoreboardPage::setExporting(bool exporting)
{
    m_exporting = exporting;
    showExportState();
}

void ScoreboardPage::rebuildRows()
{
    // A layout item does not own its widget, so both are deleted. The trailing stretch has no
    // widget; deleting the null pointer does nothing.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget *column = m_rows->parentWidget();
    // Remembered for the members' signal, which compares against it to skip rebuilds that would
    // change no name.
    m_shownNames = m_members.memberDisplayNames();
    const QList<StudentScore> &scores = m_scores.scores();
    // Dividers go between rows only: three scores give two dividers, one score none.
    for (qsizetype i = 0; i < scores.size(); ++i) {
        if (i > 0)
            m_rows->addWidget(divider(column));
        m_rows->addWidget(scoreRow(scores[i], nameFor(scores[i].studentClientId), column));
    }
    // Takes up the spare height, so that a short list stays at the top instead of spreading out.
    m_rows->addStretch(1);
    m_body->setCurrentIndex(scores.isEmpty() ? 1 : 0);
}

QString ScoreboardPage::nameFor(const QString &clientId) const
{
    // value() gives an empty string for an unknown id, so a student missing from the map and one
    // with an empty name get the same fallback.
    const QString name = m_members.memberDisplayNames().value(clientId);
    return name.isEmpty() ? QStringLiteral("学生") : name;
}

// A failed refresh leaves the list as it was, without a notice.
QCoro::Task<> ScoreboardPage::refresh()
{
    try {
        // Nothing after this wait touches the page, so it needs no guarded pointer such as
        // exportCsv() has.
        co_await m_scores.refreshRoomScores();
    } catch (const std::exception &) {
        // Dropped: the list keeps what it showed.
    }
}

QCoro::Task<> ScoreboardPage::exportCsv()
{
    // Becomes null when the page is destroyed. After each wait it must be checked before any
    // member is used, since `this` may no longer exist.
    const QPointer<ScoreboardPage> self(this);
    std::optional<CsvDownloadResult> file;
    QString failure;
    setExporting(true);
    try {
        file = co_await m_scores.exportScoresCsv();
    } catch (const ApiException &error) {
        failure = error.toString();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // With the page gone there is no button left to restore, and the download's result is dropped.
    if (!self)
        co_return;
    setExporting(false);
    // No file means that one of the handlers above ran and filled in the failure text.
    if (!file) {
        Notice::showIn(this, QStringLiteral("导出失败：") + failure);
        co_return;
    }

    // Only a base name is suggested: the server's name must not choose the folder.
    const QString suggestedName = suggestedCsvFileName(file->filename);
    const QString suggestedPath =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(suggestedName);
    // The dialog belongs to the window: the page goes when the room ends, also
    // while the dialog is open, and the scores downloaded are still saved
    // where the teacher says, with the notice shown over whatever page is left.
    const QPointer<QWidget> window = this->window();
    const QString path = co_await chooseFileToSave(window, saveDialogTitle, suggestedPath, csvFilter);
    const std::optional<QString> writeFailure = path.isEmpty() || file->bytes.isEmpty() ? std::nullopt
                                                                                        : writeFile(path, file->bytes);
    // The page is preferred while it exists, then its window. If both are gone the notice is
    // skipped, but a write has already been done by this point.
    QWidget *const noticeHost = self ? static_cast<QWidget *>(self) : window.data();
    if (!noticeHost)
        co_return;
    // There is also no failure text when no path was chosen, so the next branch recognises a
    // cancelled save by its empty path.
    if (writeFailure)
        Notice::showIn(noticeHost, QStringLiteral("导出失败：") + *writeFailure);
    else if (path.isEmpty())
        Notice::showIn(noticeHost, QStringLiteral("已取消导出"));
    else
        Notice::showIn(noticeHost, QStringLiteral("已保存 ") + suggestedName);
}
