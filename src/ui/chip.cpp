#include "ui/chip.h"

#include <QStyle>

Chip::Chip(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setProperty("variant", QStringLiteral("chip"));
    setProperty("compact", false);
    setCursor(Qt::PointingHandCursor);
}

void Chip::setCompact(bool compact)
{
    setProperty("compact", compact);
    setCursor(compact ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setFocusPolicy(compact ? Qt::NoFocus : Qt::StrongFocus);
    // Dynamic properties take effect in the style sheet only after a re-polish.
    style()->unpolish(this);
    style()->polish(this);
}
