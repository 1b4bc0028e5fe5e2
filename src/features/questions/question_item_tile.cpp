/*
 * Builds a search result card once and then updates it through setters. The constructor lays out a
 * top row of chip, hint and spinner and a hidden error row; setQuestion later puts a content view
 * between them. The labels and their hidden flags are themselves the state: hint(), loading() and
 * error() read the widgets back instead of separate fields. Only the stem and images are stored,
 * to tell whether the content must be rebuilt.
 */
#include "features/questions/question_item_tile.h"

#include "features/questions/question_content_view.h"
#include "ui/chip.h"
#include "ui/icons.h"
#include "ui/progress_spinner.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int spinnerSize = 14;
constexpr int errorIconSize = 14;

} // namespace

// m_errorText takes m_errorRow as its parent, so the row must stay declared before the text in the
// class: members are initialized in declaration order.
QuestionItemTile::QuestionItemTile(QString itemId, QuestionImageLoader *loader, QWidget *parent)
    : TapFrame(parent)
    , m_itemId(std::move(itemId))
    , m_loader(loader)
    , m_typeChip(new Chip(QString(), this))
    , m_hint(new QLabel(this))
    , m_spinner(new ProgressSpinner(spinnerSize, this))
    , m_column(new QVBoxLayout(this))
    , m_errorRow(new QWidget(this))
    , m_errorText(new QLabel(m_errorRow))
{
    const AppColorScheme colors = createAppTheme().colors;
    setObjectName(QStringLiteral("questionItemTile"));
    // The selector names this object because QLabel is a QFrame too and would otherwise get the
    // card's look. The transparent border reserves its 2 pixels, so gaining focus recolours it
    // without shifting the content.
    setStyleSheet(QStringLiteral("QFrame#questionItemTile { background: %1; border-radius: 12px;"
                                 " border: 2px solid transparent; }"
                                 "QFrame#questionItemTile:focus { border-color: %2; }")
                      .arg(colors.surfaceContainerHighest.name(), colors.primary.name()));
    m_column->setContentsMargins(12, 10, 12, 10);
    m_column->setSpacing(8);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    m_typeChip->setObjectName(QStringLiteral("questionTypeChip"));
    m_typeChip->setCompact(true);
    // The chip only informs: a tap on it is a tap on the tile.
    m_typeChip->setAttribute(Qt::WA_TransparentForMouseEvents);
    top->addWidget(m_typeChip);
    // The stretch keeps the chip at the leading edge and pushes the hint and spinner to the
    // trailing one.
    top->addStretch(1);
    m_hint->setObjectName(QStringLiteral("questionTileHint"));
    m_hint->setTextFormat(Qt::PlainText);
    QFont hintFont = m_hint->font();
    hintFont.setPixelSize(12);
    m_hint->setFont(hintFont);
    m_hint->setStyleSheet(QStringLiteral("color: %1;").arg(colors.primary.name()));
    m_hint->hide();
    top->addWidget(m_hint);
    m_spinner->hide();
    top->addWidget(m_spinner);
    m_column->addLayout(top);

    m_errorRow->setObjectName(QStringLiteral("questionTileError"));
    auto *errorLayout = new QHBoxLayout(m_errorRow);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->setSpacing(4);
    auto *errorIcon = new QLabel(m_errorRow);
    errorIcon->setPixmap(
        materialIcon(QStringLiteral("error_outline"), colors.error, errorIconSize).pixmap(errorIconSize));
    errorLayout->addWidget(errorIcon, 0, Qt::AlignTop);
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setWordWrap(true);
    QFont errorFont = m_errorText->font();
    errorFont.setPixelSize(12);
    m_errorText->setFont(errorFont);
    m_errorText->setStyleSheet(QStringLiteral("color: %1;").arg(colors.error.name()));
    errorLayout->addWidget(m_errorText, 1);
    m_errorRow->hide();
    m_column->addWidget(m_errorRow);
}

QString QuestionItemTile::typeLabel() const
{
    return m_typeChip->text();
}

QString QuestionItemTile::hint() const
{
    return m_hint->text();
}

bool QuestionItemTile::loading() const
{
    // isHidden() reads the tile's own setting; isVisible() would also be false whenever the tile
    // or a parent of it is not on screen.
    return !m_spinner->isHidden();
}

std::optional<QString> QuestionItemTile::error() const
{
    return m_errorRow->isHidden() ? std::nullopt : std::optional<QString>(m_errorText->text());
}

void QuestionItemTile::setTypeLabel(const QString &label)
{
    m_typeChip->setText(label);
}

void QuestionItemTile::setHint(const QString &hint)
{
    m_hint->setText(hint);
    m_hint->setVisible(!hint.isEmpty());
}

void QuestionItemTile::setLoading(bool loading)
{
    m_spinner->setVisible(loading);
}

void QuestionItemTile::setQuestion(const QString &stem, const QStringList &images)
{
    // The m_content test lets the first call build a view even when stem and images are both
    // empty, like the initial fields.
    if (m_content && stem == m_stem && images == m_images)
        return;
    m_stem = stem;
    m_images = images;
    // The old images go with the view, and their unfinished downloads with them. Deleting it also
    // takes it out of the column, so index 1 below is again the place between the top row and the
    // error row.
    delete m_content;
    // No formula source and no line limit; compact images.
    m_content = new QuestionContentView(stem, std::nullopt, images, std::nullopt, true, this, m_loader);
    m_content->setObjectName(QStringLiteral("questionContent"));
    m_column->insertWidget(1, m_content);
}

void QuestionItemTile::setError(const std::optional<QString> &error)
{
    m_errorText->setText(error.value_or(QString()));
    // Presence decides, not the text: an empty error string still shows the row with its icon, and
    // error() then returns an empty string rather than nullopt.
    m_errorRow->setVisible(error.has_value());
}
