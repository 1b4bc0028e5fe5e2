/*
 * Turns path data into a QPainterPath in one forward pass. The reader holds the position in the
 * text and yields command letters and numbers; the parser looks up how many numbers a command
 * takes, reads that many and draws, repeating while more numbers follow. The current point, the
 * subpath's start and the last control point carry over from one segment to the next, since
 * relative, closing and smooth commands depend on them.
 */
#include "formula/svg_path_data.h"

#include <QList>

#include <optional>

namespace {

// Reads the numbers and command letters of path data in turn.
class PathDataReader
{
public:
    explicit PathDataReader(QStringView data)
        : m_data(data)
    {
    }

    // The next command letter, if one comes before the next number.
    std::optional<QChar> command()
    {
        skipSeparators();
        if (m_position < m_data.size() && m_data[m_position].isLetter())
            return m_data[m_position++];
        return std::nullopt;
    }

    bool atEnd()
    {
        skipSeparators();
        return m_position >= m_data.size();
    }

    bool atNumber()
    {
        skipSeparators();
        if (m_position >= m_data.size())
            return false;
        const QChar c = m_data[m_position];
        return c.isDigit() || c == u'-' || c == u'+' || c == u'.';
    }

    std::optional<qreal> number()
    {
        if (!atNumber())
            return std::nullopt;
        const qsizetype start = m_position;
        if (m_data[m_position] == u'-' || m_data[m_position] == u'+')
            ++m_position;
        bool dot = false;
        // A second dot ends the number, so "1.5.5" reads as 1.5 and then .5, with no separator
        // needed.
        while (m_position < m_data.size() && (m_data[m_position].isDigit() || (m_data[m_position] == u'.' && !dot))) {
            dot = dot || m_data[m_position] == u'.';
            ++m_position;
        }
        if (m_position < m_data.size() && (m_data[m_position] == u'e' || m_data[m_position] == u'E')) {
            qsizetype exponent = m_position + 1;
            if (exponent < m_data.size() && (m_data[exponent] == u'-' || m_data[exponent] == u'+'))
                ++exponent;
            // The exponent is taken only if a digit follows it; otherwise the "e" stays unread and
            // the next command() returns it as a letter.
            if (exponent < m_data.size() && m_data[exponent].isDigit()) {
                m_position = exponent;
                while (m_position < m_data.size() && m_data[m_position].isDigit())
                    ++m_position;
            }
        }
        bool ok = false;
        // A lone sign or dot gets this far and fails the conversion, which the caller treats as a
        // missing number.
        const qreal value = m_data.sliced(start, m_position - start).toDouble(&ok);
        if (!ok)
            return std::nullopt;
        return value;
    }

private:
    void skipSeparators()
    {
        while (m_position < m_data.size() && (m_data[m_position].isSpace() || m_data[m_position] == u','))
            ++m_position;
    }

    QStringView m_data;
    qsizetype m_position = 0;
};

// How many numbers each command takes per repetition.
int argumentCount(QChar command)
{
    switch (command.toUpper().unicode()) {
    case 'M':
    case 'L':
    case 'T':
        return 2;
    case 'H':
    case 'V':
        return 1;
    case 'C':
        return 6;
    case 'S':
    case 'Q':
        return 4;
    case 'Z':
        return 0;
    default:
        // Negative marks an unknown command, distinct from the 0 of a close, which is valid
        // without numbers.
        return -1;
    }
}

} // namespace

QPainterPath parseSvgPathData(QStringView data)
{
    QPainterPath path;
    PathDataReader reader(data);
    QPointF current;
    QPointF start;
    QPointF lastControl; // the previous curve's second control point, for the smooth forms
    QChar previous;

    std::optional<QChar> command = reader.command();
    while (command) {
        const int count = argumentCount(*command);
        if (count < 0)
            break;
        const bool relative = command->isLower();
        const QChar kind = command->toUpper();
        bool first = true;
        do {
            QList<qreal> args;
            for (int i = 0; i < count; ++i) {
                const std::optional<qreal> value = reader.number();
                // Drawing waits until a full set of numbers is read, so a truncated segment adds
                // nothing to the path.
                if (!value)
                    return path;
                args.append(*value);
            }
            // Taken afresh for each repetition, so relative pairs chain: "m1 1 2 0" moves to (1,1)
            // and then draws a line to (3,1).
            const QPointF origin = relative ? current : QPointF();
            auto point = [&](int index) { return origin + QPointF(args[index], args[index + 1]); };
            switch (kind.unicode()) {
            case 'M':
                current = point(0);
                if (first) {
                    path.moveTo(current);
                    start = current;
                } else {
                    path.lineTo(current); // further pairs after a move are lines
                }
                break;
            case 'L':
                current = point(0);
                path.lineTo(current);
                break;
            case 'H':
                current.setX(args[0] + (relative ? current.x() : 0));
                path.lineTo(current);
                break;
            case 'V':
                current.setY(args[0] + (relative ? current.y() : 0));
                path.lineTo(current);
                break;
            case 'C':
                lastControl = point(2);
                current = point(4);
                path.cubicTo(point(0), lastControl, current);
                break;
            case 'S': {
                const bool smooth = previous == u'C' || previous == u'S';
                // The first control point mirrors the previous one about the current point: after
                // a cubic with second control (8,4) ending at (10,0), it is (12,-4). This must be
                // computed before lastControl and current are overwritten. After any other command
                // it is the current point itself.
                const QPointF control = smooth ? 2 * current - lastControl : current;
                lastControl = point(0);
                current = point(2);
                path.cubicTo(control, lastControl, current);
                break;
            }
            case 'Q':
                lastControl = point(0);
                current = point(2);
                path.quadTo(lastControl, current);
                break;
            case 'T': {
                const bool smooth = previous == u'Q' || previous == u'T';
                // The mirrored point is stored even though the data never states it, so that a
                // following T can mirror it in turn.
                lastControl = smooth ? 2 * current - lastControl : current;
                current = point(0);
                path.quadTo(lastControl, current);
                break;
            }
            case 'Z':
                path.closeSubpath();
                // A relative command after a close counts from the subpath's start, not from the
                // last point drawn.
                current = start;
                break;
            }
            previous = kind;
            first = false;
        } while (count > 0 && reader.atNumber());
        // Without a letter here, either the data is finished or something unreadable remains; both
        // end the loop with the path so far.
        command = reader.command();
        if (!command && !reader.atEnd())
            break;
    }
    return path;
}
