#pragma once

#include <QString>
#include <QStringView>

// A link from outside the program (its command line) asking to join a room
// as a student, as read: either a room code that passed the home page's check,
// or why the link was refused, as a Chinese text for the user. It carries
// nothing else, so a link can do no more than fill in a code and press join.
class JoinLink
{
public:
    // Reads the link sorvaly://join/CODE: that scheme, the verb "join" as its
    // only authority, one path segment holding the code, no query, no fragment.
    static JoinLink fromLink(QStringView link);
    // Reads the value of --join: the room code itself or, when it holds a ':',
    // the whole link.
    static JoinLink fromOptionValue(QStringView value);
    static JoinLink refused(QString reason);

    bool isRefused() const { return m_roomCode.isEmpty(); }
    // The checked code; empty when refused.
    const QString &roomCode() const { return m_roomCode; }
    // Why it was refused; empty when it names a room.
    const QString &refusal() const { return m_refusal; }

private:
    JoinLink(QString roomCode, QString refusal);
    static JoinLink fromRoomCode(QStringView code);

    QString m_roomCode;
    QString m_refusal;
};
