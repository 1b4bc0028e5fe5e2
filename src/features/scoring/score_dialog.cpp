#include "features/scoring/score_dialog.h"

#include "formula_view/question_text_view.h"
#include "ui/dialog_actions.h"
#include "ui/labels.h"
#include "ui/run_dialog.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSlider>
#include <QVBoxLayout>

namespace {

constexpr int contentWidth = 360;
constexpr int dialogPadding = 24;
constexpr int commentLines = 3;

// A text field as tall as the given number of lines of its font. Besides the
// document margins above and below, the viewport needs about one margin more
// (measured with Qt 6.4) before the field stops showing its scroll bar for
// text that exactly fills the lines.
void fitLines(QPlainTextEdit *field, int lines)
{
    // The style sheet's border and padding become the field's margins once it is polished.
    field->ensurePolished();
    const QMargins margins = field->contentsMargins();
    const int viewport = lines * QFontMetrics(field->font()).lineSpacing()
        + 3 * int(field->document()->documentMargin());
    field->setFixedHeight(viewport + margins.top() + margins.bottom());
}

} // namespace

ScoreDialog::ScoreDialog(const QuestionSnapshot &question, const QString &studentName, int initialScore,
                         QWidget *parent)
    : CentredDialog(contentWidth + 2 * dialogPadding, parent)
    , m_slider(new QSlider(Qt::Horizontal, this))
    , m_scoreLine(plainLabel(QString(), this))
    , m_sliderValue(plainLabel(QString(), this))
    , m_comment(new QPlainTextEdit(this))
{
    const QString title = QStringLiteral("为 ") + studentName + QStringLiteral(" 打分");
    setWindowTitle(title);
    setObjectName(QStringLiteral("scoreDialog"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(dialogPadding, dialogPadding, dialogPadding, 20);
    layout->setSpacing(0);

    auto *heading = plainLabel(title, this);
    heading->setObjectName(QStringLiteral("scoreDialogTitle"));
    setFontSize(heading, 24);
    layout->addWidget(heading);
    layout->addSpacing(16);

    QWidget *stem = questionTextView(question.stem, question.stemLatex.value_or(QString()),
                                     QuestionTextStyle{12, palette().color(QPalette::PlaceholderText)}, this, 2);
    stem->setObjectName(QStringLiteral("scoreDialogStem"));
    layout->addWidget(stem);
    layout->addSpacing(16);

    m_scoreLine->setObjectName(QStringLiteral("scoreLine"));
    setFontSize(m_scoreLine, 16, QFont::Medium);
    layout->addWidget(m_scoreLine);
    layout->addSpacing(8);

    // The slider's value label sits at its end, in a fixed width so the
    // slider does not move between one- and three-digit scores.
    auto *sliderRow = new QHBoxLayout;
    sliderRow->setSpacing(12);
    m_slider->setObjectName(QStringLiteral("scoreSlider"));
    m_slider->setRange(0, 100);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(10);
    m_slider->setValue(qBound(0, initialScore, 100));
    m_slider->setAccessibleName(QStringLiteral("分数"));
    sliderRow->addWidget(m_slider, 1);
    m_sliderValue->setObjectName(QStringLiteral("scoreSliderValue"));
    m_sliderValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFontSize(m_sliderValue, 14, QFont::Medium);
    m_sliderValue->setForegroundRole(QPalette::Highlight);
    m_sliderValue->setFixedWidth(QFontMetrics(m_sliderValue->font()).horizontalAdvance(QStringLiteral("100")) + 4);
    sliderRow->addWidget(m_sliderValue);
    layout->addLayout(sliderRow);
    layout->addSpacing(16);

    const QString commentLabel = QStringLiteral("评语（可选）");
    auto *caption = plainLabel(commentLabel, this);
    caption->setForegroundRole(QPalette::PlaceholderText);
    setFontSize(caption, 12);
    caption->setBuddy(m_comment);
    layout->addWidget(caption);
    layout->addSpacing(4);
    m_comment->setObjectName(QStringLiteral("scoreComment"));
    m_comment->setAccessibleName(commentLabel);
    // Tab moves on to the buttons; Enter starts a new line.
    m_comment->setTabChangesFocus(true);
    fitLines(m_comment, commentLines);
    layout->addWidget(m_comment);
    layout->addSpacing(24);

    layout->addLayout(cancelSaveActions(this));

    connect(m_slider, &QSlider::valueChanged, this, &ScoreDialog::showScore);
    showScore(m_slider->value());
    m_slider->setFocus(Qt::OtherFocusReason);
}

int ScoreDialog::score() const
{
    return m_slider->value();
}

ScoreDialogResult ScoreDialog::scoreResult() const
{
    const QString comment = m_comment->toPlainText().trimmed();
    return {comment.isEmpty() ? std::nullopt : std::optional(comment), score()};
}

void ScoreDialog::showScore(int score)
{
    m_scoreLine->setText(QStringLiteral("分数：") + QString::number(score));
    m_sliderValue->setText(QString::number(score));
}

QCoro::Task<std::optional<ScoreDialogResult>> showScoreDialog(QWidget *parent, QuestionSnapshot question,
                                                              QString studentName)
{
    auto *dialog = new ScoreDialog(question, studentName, ScoreDialog::defaultScore, parent);
    // The values only when saved.
    std::optional<ScoreDialogResult> saved;
    co_await runDialog(dialog, [dialog, &saved] { saved = dialog->scoreResult(); });
    co_return saved;
}
