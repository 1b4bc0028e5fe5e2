#pragma once

#include "wire/records/agora_whiteboard_scope.h"
#include "wire/records/agora_whiteboard_token.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class ApiClient;

// A token as the session stores it. Each fetch gives a new object, so a view
// tells a refreshed token from the one it holds by identity, even when the
// values are equal; nullptr means none.
using AgoraWhiteboardTokenPtr = std::shared_ptr<const AgoraWhiteboardToken>;

// Credentials of the interactive whiteboard per board (the lecture board or
// one student's answer board): fetched from the classroom server, cached, with
// loading and error state per board. Emits changed() after each change of that
// state. Only the latest request per board decides the board's state.
class AgoraWhiteboardSession : public QObject
{
    Q_OBJECT

public:
    // The client must outlive the session.
    AgoraWhiteboardSession(ApiClient &api, QString clientId, QString roomId, QObject *parent = nullptr);
    ~AgoraWhiteboardSession() override;

    // The classroom room whose boards these are.
    const QString &roomId() const { return m_roomId; }
    // "shared:" for the lecture board, "student_answer:<id>" for an answer board.
    static QString cacheKeyFor(AgoraWhiteboardScope scope, const QString &studentClientId = {});

    AgoraWhiteboardTokenPtr tokenFor(AgoraWhiteboardScope scope, const QString &studentClientId = {});
    std::optional<QString> errorFor(AgoraWhiteboardScope scope, const QString &studentClientId = {});
    bool isLoadingFor(AgoraWhiteboardScope scope, const QString &studentClientId = {});

    // The board's token, fetched unless one is cached (or forceRefresh).
    // Never throws: a failure gives none and becomes the board's error.
    QCoro::Task<AgoraWhiteboardTokenPtr> ensureToken(AgoraWhiteboardScope scope, QString studentClientId = {},
                                                     bool forceRefresh = false);
    QCoro::Task<AgoraWhiteboardTokenPtr> refreshToken(AgoraWhiteboardScope scope, QString studentClientId = {});
    // Takes the room's summary of boards and notifies; its content is not used.
    void applySummary(const AgoraWhiteboardsSummary &summary);
    // No notification after this; requests in flight complete without effect.
    void dispose();

signals:
    void changed();

private:
    // One board's state: the token last stored, the error of the last
    // request, and whether the latest request is still running.
    struct ScopedTokenState
    {
        AgoraWhiteboardTokenPtr token;
        std::optional<QString> error;
        bool loading = false;
    };

    ScopedTokenState &stateFor(AgoraWhiteboardScope scope, const QString &studentClientId);
    // Stores the outcome of the board's latest request; gives the token the
    // caller receives.
    AgoraWhiteboardTokenPtr settle(const QString &key, AgoraWhiteboardTokenPtr fetched, std::optional<QString> failure);
    void notify();

    ApiClient &m_api;
    QString m_clientId;
    QString m_roomId;
    // One entry per board ever asked for, never removed.
    QHash<QString, ScopedTokenState> m_states;
    // Number of the latest request per board.
    QHash<QString, quint64> m_requestGeneration;
    bool m_disposed = false;
};
