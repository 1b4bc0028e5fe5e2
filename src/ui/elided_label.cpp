/*
 * Breaks text into a limited number of lines and paints them one under another. The free function
 * does the breaking for both measuring and painting, so the height a layout is given matches the
 * lines drawn at that width. Nothing is cached: each size query and each paint lays the text out
 * again from the current font and width.
 */
#include "ui/elided_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

QStringList elidedLines(const QString &text, const QFont &font, int width, int maxLines)
{
    // QTextLayout breaks lines only at the Unicode line separator.
    QString flowing = text;
    flowing.replace(QLatin1Char('\n'), QChar::LineSeparator);

    QTextLayout layout(flowing, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);

    const QFontMetrics metrics(font);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the line's start and length are read, because it decides
        // where the line ends.
        line.setLineWidth(width);
        // With maxLines 3 the first two lines are taken as wrapped and the third goes on to the
        // cutting below; with 1 the first line goes there at once.
        if (lines.size() + 1 < maxLines) {
            lines.append(flowing.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator));
            continue;
        }
        // The last line holds the rest of the text, cut with an ellipsis where
        // it does not fit; text after a line break counts as cut too.
        QString rest = flowing.mid(line.textStart());
        const qsizetype lineBreak = rest.indexOf(QChar::LineSeparator);
        // With one line allowed, "a\nb" becomes "a…" even though "a" fits, while "a\n" becomes
        // plain "a" because only blank text is lost.
        if (lineBreak >= 0 && !rest.mid(lineBreak + 1).trimmed().isEmpty())
            rest = rest.left(lineBreak) + QChar(0x2026);
        else if (lineBreak >= 0)
            rest.truncate(lineBreak);
        // Text that fits comes back unchanged.
        lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
        break;
    }
    layout.endLayout();
    return lines;
}

ElidedLabel::ElidedLabel(const QString &text, int maxLines, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_maxLines(qMax(1, maxLines))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList ElidedLabel::displayedLines() const
{
    return elidedLines(m_text, font(), contentsRect().width(), m_maxLines);
}

// As wide as the text on one line: layouts narrow it to the room they have.
QSize ElidedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int width = QFontMetrics(font()).horizontalAdvance(m_text) + margins.left() + margins.right();
    return QSize(width, heightForWidth(width));
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    // Zero width lets a layout narrow the label freely; one line of height is the least it asks
    // for.
    return QSize(0, QFontMetrics(font()).lineSpacing() + margins.top() + margins.bottom());
}

bool ElidedLabel::hasHeightForWidth() const
{
    return true;
}

int ElidedLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int textWidth = qMax(1, width - margins.left() - margins.right());
    // Counts at least one line, so the label never asks for less than a line's height.
    const qsizetype lines = qMax<qsizetype>(1, elidedLines(m_text, font(), textWidth, m_maxLines).size());
    return int(lines) * QFontMetrics(font()).lineSpacing() + margins.top() + margins.bottom();
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetrics metrics(font());
    const QRect area = contentsRect();
    // drawText() takes the baseline, not the top: with ascent 15 and line spacing 20, lines in an
    // area starting at 0 sit at 15 and 35.
    int baseline = area.top() + metrics.ascent();
    for (const QString &line : displayedLines()) {
        painter.drawText(QPoint(area.left(), baseline), line);
        baseline += metrics.lineSpacing();
    }
}
