#pragma once

#include "core/network/api_client.h"

#include <QCoro/QCoroTask>

#include <optional>

// The REST commands of one room, bound once to the room and to this client's
// id, so that no call passes either by hand and none can swap them. Refers to
// the ApiClient, which outlives it; failures throw ApiException as there.
class RoomApi
{
public:
    RoomApi(ApiClient &api, QString clientId, QString roomId);

    QCoro::Task<RoomSnapshot> snapshot();
    QCoro::Task<bool> setCollaboration(bool enabled);
    // An absent student clears the focus.
    QCoro::Task<> setFocusedStudent(std::optional<QString> studentClientId);
    QCoro::Task<StudentWhiteboardPageSnapshot> studentWhiteboardPage(QString studentClientId, int pageIndex);
    QCoro::Task<QList<StudentWhiteboardPageSnapshot>> clearStudentWhiteboard(QString studentClientId);
    QCoro::Task<> renameMember(QString memberClientId, QString displayName);
    QCoro::Task<> displayQuestion(QString itemId);
    QCoro::Task<> closeQuestion();
    QCoro::Task<> assignQuestion(QString itemId, QString studentClientId);
    QCoro::Task<> assignQuestionBatch(QString itemId, QStringList studentClientIds);
    QCoro::Task<StudentScore> submitScore(QString studentClientId, QString itemId, int score,
                                          std::optional<QString> comment);
    QCoro::Task<QList<StudentScore>> scores();
    QCoro::Task<CsvDownloadResult> scoresCsv();
    QCoro::Task<> endRoom();

private:
    ApiClient &m_api;
    QString m_clientId;
    QString m_roomId;
};
