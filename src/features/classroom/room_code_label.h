#pragma once

#include <QWidget>

class QLabel;

// The room code at the start of the classroom top bar: a small caption above
// the code in bold, spaced-out letters.
class RoomCodeLabel : public QWidget
{
    Q_OBJECT

public:
    RoomCodeLabel(const QString &code, const QString &caption, QWidget *parent = nullptr);

    void setCode(const QString &code);
    QString code() const;
    QString caption() const;

private:
    QLabel *m_caption;
    QLabel *m_code;
};
