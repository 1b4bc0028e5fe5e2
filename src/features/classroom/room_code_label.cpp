/*
 * Stacks a caption label over a code label and keeps no other copy of either text: the getters
 * read the labels back and setCode() writes straight into one.
 */
#include "features/classroom/room_code_label.h"

#include "ui/labels.h"

#include <QLabel>
#include <QVBoxLayout>

RoomCodeLabel::RoomCodeLabel(const QString &code, const QString &caption, QWidget *parent)
    : QWidget(parent)
    , m_caption(plainLabel(caption, 11, QFont::Medium, this))
    , m_code(plainLabel(code, 16, QFont::Bold, this))
{
    m_caption->setObjectName(QStringLiteral("roomCodeCaption"));
    m_caption->setForegroundRole(QPalette::PlaceholderText);
    m_code->setObjectName(QStringLiteral("roomCode"));
    // font() hands out a copy, so the spaced font has to be set again. The spacing is 2 pixels
    // between letters, whatever the font size.
    QFont codeFont = m_code->font();
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    m_code->setFont(codeFont);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Equal stretches above and below keep the two lines centred when the bar is taller.
    layout->addStretch(1);
    layout->addWidget(m_caption);
    layout->addWidget(m_code);
    layout->addStretch(1);
}

void RoomCodeLabel::setCode(const QString &code)
{
    m_code->setText(code);
}

QString RoomCodeLabel::code() const
{
    return m_code->text();
}

QString RoomCodeLabel::caption() const
{
    return m_caption->text();
}
