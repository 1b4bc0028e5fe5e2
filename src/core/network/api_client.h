#pragma once

#include "core/config/app_config.h"
#include "core/network/api_exception.h"
#include "core/network/http_transport.h"
#include "wire/records/agora_whiteboard_scope.h"
#include "wire/records/agora_whiteboard_token.h"
#include "wire/records/health_info.h"
#include "wire/records/paper_items.h"
#include "wire/records/room_records.h"
#include "wire/records/student_score.h"
#include "wire/records/whiteboard_image_upload.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

// The scores file as the server sends it.
struct CsvDownloadResult
{
    QByteArray bytes;
    QString filename;
};

namespace detail {
// The file name of a content-disposition header: the first match of
// filename="?([^";]+)"? taken as it is; absent for an empty header or no match.
std::optional<QString> filenameFromContentDisposition(const QString &header);
} // namespace detail

// The only way of calling the classroom server's REST interface. Each operation
// sends one request under the base URL and decodes the JSON answer into a
// record. HTTP and transport failures are thrown as ApiException; an answer that
// does not have the required form throws json::FormatError. No state between
// calls; operations may overlap. The one retry: a request answered 503 with
// ROOM_MOVING or STORAGE_UNAVAILABLE (its room moving between server
// processes, the server's storage away) was not carried out, and is sent
// again after its Retry-After for up to 15 s before the refusal is thrown.
//
// A request in flight outlives a client destroyed meanwhile and still completes
// its caller, who must check its own guard before using the result.
class ApiClient : public QObject
{
    Q_OBJECT

public:
    explicit ApiClient(QString baseUrl = AppConfig::apiBaseUrl(), QObject *parent = nullptr);
    ~ApiClient() override;

    // The server's scheme, host and port: the base URL without its path.
    // Room sockets and boards are reached on the same server.
    QString origin() const;

    // Bounds only the making of the connection (15 s by default); once the request
    // is sent, the answer is awaited without a limit.
    void setConnectTimeout(std::chrono::milliseconds timeout);
    // How long a request answered "try again later" is sent again (15 s by default).
    void setRetryPatience(std::chrono::milliseconds patience);

    // Never throws for HTTP or transport failures: these, and an empty or
    // non-object body, give an absent result.
    QCoro::Task<std::optional<HealthInfo>> fetchHealth();
    QCoro::Task<RoomCreated> createRoom();
    QCoro::Task<JoinResult> joinRoom(QString code);
    QCoro::Task<RoomSnapshot> getRoomSnapshot(QString roomId);
    // The state the answer states (CollaborationChanged::fromAnswer), else `enabled`.
    QCoro::Task<bool> setCollaboration(QString clientId, bool enabled, QString roomId);
    // An absent student clears the focus.
    QCoro::Task<> setFocusedStudent(QString clientId, QString roomId, std::optional<QString> studentClientId);
    QCoro::Task<StudentWhiteboardPageSnapshot> getStudentWhiteboardPage(QString clientId, int pageIndex, QString roomId,
                                                                        QString studentClientId);
    // The cleared pages (ClearedAnswerPages).
    QCoro::Task<QList<StudentWhiteboardPageSnapshot>> clearStudentWhiteboard(QString clientId, QString roomId,
                                                                             QString studentClientId);
    QCoro::Task<> updateMemberDisplayName(QString clientId, QString displayName, QString memberClientId,
                                          QString roomId);
    QCoro::Task<> displayQuestion(QString clientId, QString itemId, QString roomId);
    QCoro::Task<> closeQuestion(QString clientId, QString roomId);
    QCoro::Task<> assignQuestionToStudent(QString clientId, QString itemId, QString roomId, QString studentClientId);
    QCoro::Task<> assignQuestionBatch(QString clientId, QString itemId, QString roomId, QStringList studentClientIds);
    // The comment is sent only when present and not empty.
    QCoro::Task<StudentScore> submitScore(QString clientId, std::optional<QString> comment, QString itemId,
                                          QString roomId, int score, QString studentClientId);
    // Every listed score must be an object.
    QCoro::Task<QList<StudentScore>> getRoomScores(QString clientId, QString roomId);
    QCoro::Task<CsvDownloadResult> downloadScoresCsv(QString clientId, QString roomId);
    QCoro::Task<> endRoom(QString clientId, QString roomId);
    // The student is sent only when present and not empty.
    QCoro::Task<AgoraWhiteboardToken> fetchAgoraWhiteboardToken(QString clientId, QString roomId,
                                                                AgoraWhiteboardScope scope,
                                                                std::optional<QString> studentClientId = std::nullopt);
    // Uploads an image file to a board room of the interactive whiteboard,
    // authorised by that room's member uid and room token.
    QCoro::Task<WhiteboardImageUpload> uploadWhiteboardImage(QString roomUuid, QString uid, QString roomToken,
                                                             QByteArray image);
    // The bytes of an image uploaded to that board room (any member's token).
    QCoro::Task<QByteArray> downloadWhiteboardImage(QString roomUuid, QString uid, QString roomToken, QString imageId);
    QCoro::Task<PaperItemsPage> searchPaperItems(QString keyword, QString subject);
    QCoro::Task<PaperItemDetail> getPaperItemDetail(QString itemId);

private:
    // The coroutines below hold the transport, never `this`: they may resume after
    // the client is gone.

    // Sends the request; a failure is thrown as the mapped ApiException.
    static QCoro::Task<HttpResponse> exchange(std::shared_ptr<HttpTransport> transport, HttpRequest request);
    static QCoro::Task<> sendIgnoringAnswer(std::shared_ptr<HttpTransport> transport, HttpRequest request);
    // Sends the request and turns the successful answer into the result with
    // decode(response, parser), while the parsed document is still valid.
    template<typename Result, typename Decode>
    static QCoro::Task<Result> fetch(std::shared_ptr<HttpTransport> transport, HttpRequest request, Decode decode);
    static QCoro::Task<std::optional<HealthInfo>> fetchHealthFrom(std::shared_ptr<HttpTransport> transport,
                                                                  HttpRequest request);

    // Turns a failed exchange into the exception shown to users.
    static ApiException mapError(const HttpResponse &response, json::DocumentParser &parser);

    QString m_baseUrl;
    std::shared_ptr<HttpTransport> m_transport;
};
