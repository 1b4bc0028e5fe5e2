/*
 * Fetches whiteboard tokens and keeps, for each pair of scope and student, the last token, error
 * and loading flag. ensureToken() marks the board as loading, emits changed(), awaits the request
 * and lets settle() store the outcome, which emits changed() again. A request counter under the
 * same key decides which of several overlapping requests may write the state. Failures of the
 * request end up as error text beside a null token instead of being thrown to the caller.
 */
#include "session/whiteboard/agora_whiteboard_session.h"

#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "wire/records/agora_room_options.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace {

QString incompleteTokenError()
{
    return QStringLiteral("Token 字段不完整，请检查服务端声网配置");
}

} // namespace

AgoraWhiteboardSession::AgoraWhiteboardSession(ApiClient &api, QString clientId, QString roomId, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_clientId(std::move(clientId))
    , m_roomId(std::move(roomId))
{
}

AgoraWhiteboardSession::~AgoraWhiteboardSession() = default;

QString AgoraWhiteboardSession::cacheKeyFor(AgoraWhiteboardScope scope, const QString &studentClientId)
{
    return wireText(scope) + u':' + studentClientId;
}

AgoraWhiteboardTokenPtr AgoraWhiteboardSession::tokenFor(AgoraWhiteboardScope scope, const QString &studentClientId)
{
    return stateFor(scope, studentClientId).token;
}

std::optional<QString> AgoraWhiteboardSession::errorFor(AgoraWhiteboardScope scope, const QString &studentClientId)
{
    return stateFor(scope, studentClientId).error;
}

bool AgoraWhiteboardSession::isLoadingFor(AgoraWhiteboardScope scope, const QString &studentClientId)
{
    return stateFor(scope, studentClientId).loading;
}

QCoro::Task<AgoraWhiteboardTokenPtr> AgoraWhiteboardSession::ensureToken(AgoraWhiteboardScope scope,
                                                                         QString studentClientId, bool forceRefresh)
{
    const QString key = cacheKeyFor(scope, studentClientId);
    ScopedTokenState &state = m_states[key];
    // This test precedes the one for disposal, so a cached token is still handed out by a disposed
    // session.
    if (state.token && !forceRefresh)
        co_return state.token;
    // A disposed session starts no requests.
    if (m_disposed)
        co_return AgoraWhiteboardTokenPtr();

    // Each request takes a new number for its board. If request 1 is still running when request 2
    // starts, the counter holds 2, so 1 no longer matches when it ends and leaves the state to 2.
    // A second call during loading does not join the first but sends its own request.
    const quint64 generation = ++m_requestGeneration[key];
    state.loading = true;
    state.error.reset();
    // Becomes null when the session is destroyed. A handler of changed() may dispose or delete the
    // session during notify(), and so may other code during the await, hence a check after both.
    const QPointer<AgoraWhiteboardSession> self(this);
    notify();
    if (!self || self->m_disposed)
        co_return AgoraWhiteboardTokenPtr();

    AgoraWhiteboardTokenPtr fetched;
    std::optional<QString> failure;
    try {
        fetched = std::make_shared<const AgoraWhiteboardToken>(
            co_await m_api.fetchAgoraWhiteboardToken(m_clientId, m_roomId, scope, studentClientId));
    } catch (const ApiException &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        // Transport-level and decoding failures (json::FormatError among them).
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("请求失败");
    }

    // The session is gone or a later request for this board has started: the
    // board's state is not ours to change; the caller still gets what it fetched.
    // (The states may have been rehashed meanwhile, so `state` is not used again.)
    if (!self || self->m_disposed || self->m_requestGeneration.value(key) != generation)
        co_return fetched;
    co_return settle(key, std::move(fetched), std::move(failure));
}

QCoro::Task<AgoraWhiteboardTokenPtr> AgoraWhiteboardSession::refreshToken(AgoraWhiteboardScope scope,
                                                                          QString studentClientId)
{
    // The previous token stays readable while the new one loads, because ensureToken() clears just
    // the error; a failed refresh then drops it.
    return ensureToken(scope, std::move(studentClientId), true);
}

void AgoraWhiteboardSession::applySummary(const AgoraWhiteboardsSummary &)
{
    // The summary's content is not used; listeners are only told to read the state again.
    notify();
}

void AgoraWhiteboardSession::dispose()
{
    // From here on changed() is no longer emitted, and a request still running leaves the state
    // alone when it ends, so its loading flag stays set.
    m_disposed = true;
}

AgoraWhiteboardSession::ScopedTokenState &AgoraWhiteboardSession::stateFor(AgoraWhiteboardScope scope,
                                                                           const QString &studentClientId)
{
    // Looking up an unknown board creates its empty state, so even the getters can add an entry
    // and are not const.
    return m_states[cacheKeyFor(scope, studentClientId)];
}

AgoraWhiteboardTokenPtr AgoraWhiteboardSession::settle(const QString &key, AgoraWhiteboardTokenPtr fetched,
                                                       std::optional<QString> failure)
{
    ScopedTokenState &state = m_states[key];
    AgoraWhiteboardTokenPtr result;
    // The failure must be tested first: after one, the fetched pointer is null and may not be
    // dereferenced. A token with missing fields counts as a failure too, and in both cases the
    // caller gets null.
    if (failure) {
        state.error = std::move(failure);
        state.token.reset();
    } else if (!fetched->isComplete()) {
        state.error = incompleteTokenError();
        state.token.reset();
    } else {
        state.error.reset();
        state.token = fetched;
        result = std::move(fetched);
    }
    // Cleared before notify(), so that listeners reading the state in their handler see the
    // finished result.
    state.loading = false;
    notify();
    return result;
}

void AgoraWhiteboardSession::notify()
{
    if (!m_disposed)
        emit changed();
}
