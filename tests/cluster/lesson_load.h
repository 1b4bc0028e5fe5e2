#pragma once

#include "core/network/room_ws_client.h"
#include "fastboard/fast_room_controller.h"
#include "http_client.h"
#include "wire/json/json_read.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

// One member of a lesson as the client connects it: its room channel
// (RoomWsClient, which reconnects by itself) and its interactive board
// (FastRoomController: the teacher's lecture board, a student's own answer
// board, which rejoins by itself and sends again what was not acknowledged).
// Each write() adds a tagged stroke to its stroke page and sends the whole page,
// as the client does, and draws one stroke on its board.
class LoadMember : public QObject
{
    Q_OBJECT

public:
    // Connects the room channel.
    LoadMember(QString origin, QString clientId, WhiteboardRole role, const QString &wsPath, QString tagPrefix);

    // Joins the member's interactive board.
    void joinBoard(FastRoomOptions board);
    // Once joined to the board.
    void write();

    const QString &clientId() const { return m_clientId; }
    // The tags of every stroke written to the stroke page, in order.
    const QStringList &pageTags() const { return m_tags; }
    // How many of them the server has acknowledged (sent back in this member's page).
    qsizetype acknowledgedPageWrites() const { return m_acknowledged; }
    // The earliest time (ms since the epoch) at or after `since` a page write was acknowledged; -1 for none.
    qint64 firstAcknowledgementAt(qint64 since) const;
    // The room channel is connected.
    bool isChannelConnected() const;
    // Both connections are up and every write is acknowledged.
    bool isSettled() const;
    bool isConnected() const;
    QString boardPhase() const { return m_board ? m_board->phase() : QStringLiteral("not joined"); }
    // Every element of this member's board, acknowledged or not.
    QSet<QString> boardElementIds() const;
    // A revision the server gave two different pages of this member, described; empty when none.
    QString reusedRevision() const { return m_reusedRevision; }

private:
    void onEnvelope(const WsEnvelope &envelope);

    const QString m_clientId;
    const WhiteboardRole m_role;
    const QString m_origin;
    RoomWsClient m_channel;
    std::unique_ptr<FastRoomController> m_board;
    EventStream<WsEnvelope>::Subscription m_messages;
    const QString m_tagPrefix;
    QStringList m_tags;
    qsizetype m_acknowledged = 0;
    std::vector<qint64> m_acknowledgedAt;
    std::map<qint64, qsizetype> m_pageSizeByRevision;
    QString m_reusedRevision;
};

// A room of the lesson: its teacher and students, created and joined through
// the front origin.
class LoadRoom
{
public:
    // Creates the room and joins `students` students; false on any failure.
    bool open(const QString &origin, int students, const QString &name);

    QString roomId;
    QString teacherId;
    std::unique_ptr<LoadMember> teacher;
    std::vector<std::unique_ptr<LoadMember>> students;

    // Every member, the teacher first.
    std::vector<LoadMember *> members() const;
    // The board options of the lecture board (student empty) or a student's
    // answer board for the teacher, as the token service issues them now.
    FastRoomOptions teacherBoard(const QString &studentClientId = {});
    // The stored state a fresh client reads: the room's snapshot (lecture page)
    // and a student's answer page, as the server answers them now.
    HttpAnswer lecturePage();
    HttpAnswer answerPage(const QString &studentClientId);

private:
    FastRoomOptions boardFor(const QString &clientId, const QString &query);

    QString m_origin;
    HttpClient m_http;
    json::DocumentParser m_parser;
};
