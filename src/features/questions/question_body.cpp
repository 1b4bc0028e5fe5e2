/*
 * Builds the widgets that present one question snapshot. QuestionBody stacks a header row, the
 * stem view and, for a question with options, a QuestionOptionList, which makes one row per
 * option. Both constructors read the snapshot once and store nothing from it, so a changed
 * question needs a new widget. The widgets belong to their Qt parents and go with them.
 */
#include "features/questions/question_body.h"

#include "features/questions/question_content_view.h"
#include "formula_view/question_text_view.h"
#include "ui/chip.h"
#include "ui/labels.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kSectionGap = 12;
constexpr int kOptionGap = 4;
constexpr int kTextPixelSize = 14;

// Plain text that wraps, as large as an option.
QLabel *wrappingLabel(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, kTextPixelSize, QFont::Normal, parent);
    label->setWordWrap(true);
    // Leading follows the layout direction, and top keeps the first line level with the bullet
    // when an option wraps.
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    return label;
}

} // namespace

QString questionPanelTypeLabel(const QString &type)
{
    if (type == QLatin1String("single_choice"))
        return QStringLiteral("单选");
    if (type == QLatin1String("multiple_choice"))
        return QStringLiteral("多选");
    if (type == QLatin1String("true_false"))
        return QStringLiteral("判断");
    if (type == QLatin1String("fill_blank"))
        return QStringLiteral("填空");
    // An unknown code is returned unchanged, so the chip still has a text.
    return type;
}

QuestionBody::QuestionBody(const QuestionSnapshot &question, QWidget *parent)
    : QWidget(parent)
{
    const AppColorScheme colors = createAppTheme().colors;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *chip = new Chip(questionPanelTypeLabel(question.type), this);
    chip->setCompact(true);
    // The two-argument arg() fills both places in one pass.
    chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                            .arg(colors.primaryContainer.name(), colors.onPrimaryContainer.name()));
    header->addWidget(chip);
    QLabel *title = wrappingLabel(QStringLiteral("当前题目"), this);
    // Undoes the wrapping that wrappingLabel turned on, so the title stays on one line beside the
    // chip.
    title->setWordWrap(false);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch();
    layout->addLayout(header);

    layout->addSpacing(kSectionGap);
    layout->addWidget(
        new QuestionContentView(question.stem, question.stemLatex, question.stemImages, std::nullopt, false, this));

    // The gap is added together with the list, so a question without options ends right after its
    // stem.
    if (!question.options.isEmpty()) {
        layout->addSpacing(kSectionGap);
        layout->addWidget(new QuestionOptionList(question, this));
    }
    // Extra height, as in a scroll area taller than the question, goes below it.
    layout->addStretch();
}

QuestionOptionList::QuestionOptionList(const QuestionSnapshot &question, QWidget *parent)
    : QWidget(parent)
{
    const AppColorScheme colors = createAppTheme().colors;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (qsizetype i = 0; i < question.options.size(); ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        QLabel *bullet = wrappingLabel(QStringLiteral("• "), this);
        QPalette palette = bullet->palette();
        palette.setColor(QPalette::WindowText, colors.onSurfaceVariant);
        bullet->setPalette(palette);
        row->addWidget(bullet, 0, Qt::AlignTop);
        // value(i) gives an empty entry when optionsLatex is shorter than the options, where at(i)
        // would be out of range. With four options and two formulas, the last two rows use their
        // plain option text. Stretch 1 gives the text the width the bullet leaves.
        row->addWidget(questionTextView(question.options.at(i), question.optionsLatex.value(i), {}, this), 1,
                       Qt::AlignTop);
        layout->addLayout(row);
        layout->addSpacing(kOptionGap);
    }
}
