/*
 * Shows a student the question assigned to them: a tinted strip with a caption naming the question
 * type above a scroll area holding the stem and options. The content widget is built first and
 * handed to the scroll area in the constructor's initialiser list; the body then sets colours,
 * sizing and layout.
 */
#include "features/questions/student_assigned_question_panel.h"

#include "features/questions/question_body.h"
#include "features/questions/question_content_view.h"
#include "ui/fitted_scroll_area.h"
#include "ui/labels.h"
#include "ui/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kLabelPixelSize = 14;
constexpr int kPadding = 12;
constexpr int kSectionGap = 8;

// The stem in full, then the options, if any.
QWidget *questionContent(const QuestionSnapshot &question)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kSectionGap);
    layout->addWidget(
        new QuestionContentView(question.stem, question.stemLatex, question.stemImages, std::nullopt, false, content));
    // Skipped when there are no options, so no empty widget adds another 8-pixel gap under the
    // stem.
    if (!question.options.isEmpty())
        layout->addWidget(new QuestionOptionList(question, content));
    // Takes up spare height, keeping the stem and options together at the top.
    layout->addStretch();
    return content;
}

} // namespace

QLabel *questionPanelCaption(const QString &text, QWidget *parent)
{
    QLabel *caption = plainLabel(text, kLabelPixelSize, QFont::DemiBold, parent);
    // Edits a copy of the label's palette, so roles other than the text colour stay as they were.
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, createAppTheme().colors.primary);
    caption->setPalette(palette);
    return caption;
}

StudentAssignedQuestionPanel::StudentAssignedQuestionPanel(const QuestionSnapshot &question, QWidget *parent)
    : QWidget(parent)
    , m_scrollArea(new FittedScrollArea(questionContent(question), this))
{
    m_scrollArea->setAccessibleName(QStringLiteral("我的练习"));
    const AppColorScheme colors = createAppTheme().colors;
    QColor strip = colors.surfaceContainerHighest;
    strip.setAlphaF(0.5f);
    QPalette background = palette();
    background.setColor(QPalette::Window, strip);
    setPalette(background);
    // Without this a plain QWidget would not paint the Window colour set above, and the strip
    // would not show.
    setAutoFillBackground(true);
    // Never taller than its content, shorter (scrolling) when the layout must.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(8);

    layout->addWidget(
        questionPanelCaption(QStringLiteral("我的练习 · ") + questionPanelTypeLabel(question.type), this));
    layout->addWidget(m_scrollArea);
}
