#include "features/questions/student_assigned_question_panel.h"

#include "features/questions/question_body.h"
#include "features/questions/question_content_view.h"
#include "ui/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kMaxStemLines = 6;
constexpr int kLabelPixelSize = 14;
constexpr int kPadding = 12;

} // namespace

StudentAssignedQuestionPanel::StudentAssignedQuestionPanel(const QuestionSnapshot &question, QWidget *parent)
    : QWidget(parent)
{
    const AppColorScheme colors = createAppTheme().colors;
    QColor strip = colors.surfaceContainerHighest;
    strip.setAlphaF(0.5f);
    QPalette background = palette();
    background.setColor(QPalette::Window, strip);
    setPalette(background);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(8);

    auto *caption = new QLabel(QStringLiteral("我的练习 · ") + questionPanelTypeLabel(question.type), this);
    caption->setTextFormat(Qt::PlainText);
    QFont font = caption->font();
    font.setPixelSize(kLabelPixelSize);
    font.setWeight(QFont::DemiBold);
    caption->setFont(font);
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, colors.primary);
    caption->setPalette(palette);
    layout->addWidget(caption);

    layout->addWidget(
        new QuestionContentView(question.stem, question.stemLatex, question.stemImages, kMaxStemLines, false, this));
}
