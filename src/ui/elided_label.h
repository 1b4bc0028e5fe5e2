#pragma once

#include <QStringList>
#include <QWidget>

class QFont;

// The lines that text takes at the given width and font, at most maxLines of
// them; when the text needs more, the last line ends with an ellipsis. Line
// breaks in the text start new lines.
QStringList elidedLines(const QString &text, const QFont &font, int width, int maxLines);

// Plain text wrapped to the widget's width and cut to at most maxLines lines
// with an ellipsis, which a QLabel cannot do for more than one line. Drawn in
// the foreground role's colour; as tall as the lines it shows.
class ElidedLabel : public QWidget
{
    Q_OBJECT

public:
    ElidedLabel(const QString &text, int maxLines, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    // What is shown at the current width, line by line.
    QStringList displayedLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    int m_maxLines;
};
