/*
 * Turns each server operation into one HTTP exchange and its answer into a typed result. An
 * operation describes its request as an ApiCall, toRequest places it under the base URL, and
 * exchange sends it, repeats it when the server asks for that, and throws an ApiException on
 * failure. Successful answers are then decoded by fetch or dropped by sendIgnoringAnswer; the
 * health check goes around exchange and reports a failed request as no value. The coroutines hold
 * the transport by shared pointer, so it outlives the client while a request is running.
 */
#include "core/network/api_client.h"

#include "wire/json/json_read.h"
#include "wire/records/agora_room_options.h"
#include "wire/records/room_events.h"
#include "wire/records/room_keys.h"
#include "wire/records/whiteboard_role.h"

#include <QRegularExpression>
#include <QUrl>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <utility>

namespace {

const QString kConnectionFailedMessage = QStringLiteral("无法连接服务器，请稍后重试");

using QueryItems = QList<std::pair<QLatin1String, QString>>;

// The JSON body of a request with no keys.
const QByteArray kEmptyBody = QByteArrayLiteral("{}");

// What an operation asks for; turned into an HttpRequest under the base URL.
struct ApiCall
{
    ApiCall(HttpMethod method, QString path)
        : method(method)
        , path(std::move(path))
    {
    }
    // The with functions return a reference to the same object, which is usually a temporary.
    // Callers therefore store the result by value; a reference to it would dangle after the
    // statement.
    ApiCall &withClientId(QString id)
    {
        clientId = std::move(id);
        return *this;
    }
    ApiCall &withQuery(QueryItems items)
    {
        query = std::move(items);
        return *this;
    }
    ApiCall &withBody(QByteArray json)
    {
        body = std::move(json);
        return *this;
    }

    HttpMethod method;
    QString path; // relative to the base URL, arguments already encoded
    std::optional<QString> clientId;
    QueryItems query;
    // Unset means no body at all, as in closeQuestion and endRoom, which differs from the "{}"
    // that createRoom sends.
    std::optional<QByteArray> body;
};

// An argument inside a path. Percent-encoding keeps "/", "?", "#" or ".." in an id
// from changing which resource is addressed; ordinary ids are left as they are.
QString segment(const QString &argument)
{
    // The id "a/b" becomes "a%2Fb" and stays one segment. The encoded form is plain ASCII, so the
    // Latin-1 conversion loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(argument));
}

QString roomPath(const QString &roomId)
{
    return QStringLiteral("/rooms/") + segment(roomId);
}

QString studentPath(const QString &roomId, const QString &studentClientId)
{
    // Both ids are encoded separately: room r1 and student s2 give "/rooms/r1/students/s2".
    return roomPath(roomId) + QStringLiteral("/students/") + segment(studentClientId);
}

// A board room member's credentials, as the whiteboard image routes take them.
QList<std::pair<QByteArray, QByteArray>> boardMemberHeaders(const QString &roomUuid, const QString &uid,
                                                            const QString &roomToken)
{
    return {{QByteArrayLiteral("X-Whiteboard-Room"), roomUuid.toUtf8()},
            {QByteArrayLiteral("X-Whiteboard-Uid"), uid.toUtf8()},
            {QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + roomToken.toUtf8()}};
}

// Joins base URL and path as plain text, so the path must bring its leading slash. Content type
// and extra headers keep their defaults; the image operations set theirs on the returned request.
HttpRequest toRequest(const QString &baseUrl, const ApiCall &call)
{
    QUrl url(baseUrl + call.path);
    if (!call.query.isEmpty()) {
        QStringList pairs;
        // Values are encoded here and keys are written as they stand, so keys must be plain names.
        // A keyword "a+b&c" is sent as "a%2Bb%26c"; unencoded, the "&" would start another item
        // and the "+" could be read as a space.
        for (const auto &[key, value] : std::as_const(call.query))
            pairs << key + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
        url.setQuery(pairs.join(QLatin1Char('&')));
    }
    HttpRequest request;
    request.method = call.method;
    request.url = url;
    request.clientId = call.clientId;
    request.body = call.body;
    return request;
}

// Serves any record with a static fromJson taking a JSON object, and is handed to fetch as its
// decoder. Parse errors are not caught here, so they reach whoever awaits the operation.
template<typename Record>
Record decodeRecord(const HttpResponse &response, json::DocumentParser &parser)
{
    return Record::fromJson(parser.parseObject(response.body));
}

// Gives nothing for a body that is not JSON, so that such an answer can still be judged by its
// status. The element points into the parser's memory and must be read before that parser parses
// again.
std::optional<simdjson::dom::element> parseLeniently(const QByteArray &body, json::DocumentParser &parser)
{
    try {
        return parser.parse(body);
    } catch (const json::FormatError &) {
        return std::nullopt;
    }
}

// The error object of a server's error answer, if the body holds one.
std::optional<ApiErrorBody> errorBodyOf(const QByteArray &body, json::DocumentParser &parser)
{
    const auto document = parseLeniently(body, parser);
    if (!document)
        return std::nullopt;
    return ApiErrorBody::fromBody(*document);
}

// Whether the server refused the request without carrying it out and asks
// for it again: its room is moving to another process or its storage is away.
bool asksToRetry(const HttpResponse &response, json::DocumentParser &parser)
{
    // The status is checked first, so other answers are not parsed here.
    if (response.statusCode != 503)
        return false;
    const std::optional<ApiErrorBody> error = errorBodyOf(response.body, parser);
    // A 503 with another code, or without a readable error object, is not repeated. This matters
    // because exchange also repeats posts: sending createRoom again after it had run could make a
    // second room.
    return error
        && (error->code == QLatin1String("ROOM_MOVING") || error->code == QLatin1String("STORAGE_UNAVAILABLE"));
}

QList<StudentWhiteboardPageSnapshot> decodeClearedPages(const HttpResponse &response, json::DocumentParser &parser)
{
    return ClearedAnswerPages::fromJson(parser.parseObject(response.body));
}

QList<StudentScore> decodeScores(const HttpResponse &response, json::DocumentParser &parser)
{
    return StudentScore::listAnswerFromJson(parser.parseObject(response.body));
}

// The body is passed on as raw bytes. The parser goes unused but stays in the signature, because
// fetch calls every decoder with the same two arguments.
CsvDownloadResult decodeCsv(const HttpResponse &response, json::DocumentParser &)
{
    const auto filename = detail::filenameFromContentDisposition(QString::fromUtf8(response.contentDisposition));
    return CsvDownloadResult{response.body, filename.value_or(QStringLiteral("scores.csv"))};
}

} // namespace

std::optional<QString> detail::filenameFromContentDisposition(const QString &header)
{
    if (header.isEmpty())
        return std::nullopt;
    // Quotes are optional and a quote or semicolon ends the name: both filename="a.csv" and
    // filename=a.csv; size=3 give a.csv. The extended form filename*= does not match, since "="
    // must follow the word directly.
    static const QRegularExpression pattern(QStringLiteral("filename=\"?([^\";]+)\"?"));
    const QRegularExpressionMatch match = pattern.match(header);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

ApiClient::ApiClient(QString baseUrl, QObject *parent)
    : QObject(parent)
    , m_baseUrl(std::move(baseUrl))
    , m_transport(std::make_shared<HttpTransport>())
{
}

// Strips a path such as "/api/v0" from the base URL, along with query and fragment, leaving
// scheme, host and port.
QString ApiClient::origin() const
{
    return QUrl(m_baseUrl).adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

// Releases only the client's share of the transport; running coroutines keep theirs.
ApiClient::~ApiClient() = default;

void ApiClient::setConnectTimeout(std::chrono::milliseconds timeout)
{
    m_transport->setConnectTimeout(timeout);
}

// Read once when an exchange starts, so a new value does not affect requests already under way.
void ApiClient::setRetryPatience(std::chrono::milliseconds patience)
{
    m_transport->setRetryPatience(patience);
}

// Sends the request until it succeeds, fails for good or runs out of patience. Only a successful
// response is returned, so callers need no status check of their own.
QCoro::Task<HttpResponse> ApiClient::exchange(std::shared_ptr<HttpTransport> transport, HttpRequest request)
{
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed before the first attempt and covers all repeats together. A steady
    // clock keeps it unaffected by changes to the system time.
    const Clock::time_point giveUpAt = Clock::now() + transport->retryPatience();
    for (;;) {
        // The request is passed without being moved, because the next round may need it again.
        HttpResponse response = co_await HttpTransport::send(transport, request);
        if (response.succeeded())
            co_return response;
        // Never sooner than a tenth of a second, whatever the answer says.
        const auto wait = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       response.retryAfter.value_or(std::chrono::seconds(1))),
                                   std::chrono::milliseconds(100));
        // Gives up at once when the wait would end past the deadline. With 5 s of patience, a
        // refusal after 4.5 s asking for 1 s would resume at 5.5 s, so it is thrown without
        // sleeping. The patience limits when the last attempt may start, not how long it may take.
        if (!asksToRetry(response, transport->parser()) || Clock::now() + wait > giveUpAt)
            throw mapError(response, transport->parser());
        co_await QCoro::sleepFor(wait);
    }
}

// The body of a successful answer is never parsed, so its content cannot make the operation fail.
// Refusals and connection failures still throw from exchange.
QCoro::Task<> ApiClient::sendIgnoringAnswer(std::shared_ptr<HttpTransport> transport, HttpRequest request)
{
    co_await exchange(transport, std::move(request));
}

template<typename Result, typename Decode>
QCoro::Task<Result> ApiClient::fetch(std::shared_ptr<HttpTransport> transport, HttpRequest request, Decode decode)
{
    const HttpResponse response = co_await exchange(transport, std::move(request));
    // Decoding runs without suspending, so no other request can reuse the transport's parser while
    // the JSON is being read.
    co_return decode(response, transport->parser());
}

QCoro::Task<std::optional<HealthInfo>> ApiClient::fetchHealthFrom(std::shared_ptr<HttpTransport> transport,
                                                                  HttpRequest request)
{
    // Sent once, without exchange: a 503 is not repeated here, and a failed answer gives no value
    // where other operations throw.
    const HttpResponse response = co_await HttpTransport::send(transport, std::move(request));
    if (!response.succeeded())
        co_return std::nullopt;
    const auto document = parseLeniently(response.body, transport->parser());
    simdjson::dom::object answer;
    // Valid JSON that is not an object, such as an array, also counts as no answer. An object with
    // unusable fields is different: fromJson may still throw for it.
    if (!document || document->get_object().get(answer) != simdjson::SUCCESS)
        co_return std::nullopt;
    co_return HealthInfo::fromJson(answer);
}

// Builds the exception and leaves throwing to exchange. The server's own error object comes first,
// then the fixed text for a failed connection, then the transport's description.
ApiException ApiClient::mapError(const HttpResponse &response, json::DocumentParser &parser)
{
    if (response.statusCode) {
        // The code is kept beside the message so that callers can tell refusals apart. A missing
        // message becomes an empty string, not one of the texts below.
        if (const auto error = errorBodyOf(response.body, parser))
            return ApiException(error->message.value_or(QString()), response.statusCode, error->code);
    }
    if (response.outcome == HttpResponse::Outcome::connectionFailed)
        return ApiException(kConnectionFailedMessage, response.statusCode);
    return ApiException(response.failureText, response.statusCode);
}

QCoro::Task<std::optional<HealthInfo>> ApiClient::fetchHealth()
{
    return fetchHealthFrom(m_transport, toRequest(m_baseUrl, ApiCall(HttpMethod::get, QStringLiteral("/health"))));
}

QCoro::Task<RoomCreated> ApiClient::createRoom()
{
    // No client id is set, as the caller belongs to no room yet.
    const auto call = ApiCall(HttpMethod::post, QStringLiteral("/rooms")).withBody(kEmptyBody);
    return fetch<RoomCreated>(m_transport, toRequest(m_baseUrl, call), &decodeRecord<RoomCreated>);
}

QCoro::Task<JoinResult> ApiClient::joinRoom(QString code)
{
    // The room code takes the place the room id has in other paths. The role and the display name
    // are fixed: whoever joins through here enters as a student.
    const auto call =
        ApiCall(HttpMethod::post, QStringLiteral("/rooms/") + segment(code) + QStringLiteral("/join"))
            .withBody(RoomJoinRequest{whiteboardRoleToWire(WhiteboardRole::student), QStringLiteral("学生")}.toJson());
    return fetch<JoinResult>(m_transport, toRequest(m_baseUrl, call), &decodeRecord<JoinResult>);
}

QCoro::Task<RoomSnapshot> ApiClient::getRoomSnapshot(QString roomId)
{
    const auto call = ApiCall(HttpMethod::get, roomPath(roomId) + QStringLiteral("/snapshot"));
    return fetch<RoomSnapshot>(m_transport, toRequest(m_baseUrl, call), &decodeRecord<RoomSnapshot>);
}

QCoro::Task<bool> ApiClient::setCollaboration(QString clientId, bool enabled, QString roomId)
{
    const auto call = ApiCall(HttpMethod::patch, roomPath(roomId) + QStringLiteral("/whiteboard/collaboration"))
                          .withClientId(clientId)
                          .withBody(CollaborationChanged{enabled}.toJson());
    // The server's answer wins when it states the new value; otherwise the request's.
    const auto decode = [enabled](const HttpResponse &response, json::DocumentParser &parser) {
        const auto document = parseLeniently(response.body, parser);
        // An empty or non-JSON answer, or one without the value, still counts as success: asking
        // for true then returns true.
        return (document ? CollaborationChanged::fromAnswer(*document) : std::nullopt).value_or(enabled);
    };
    return fetch<bool>(m_transport, toRequest(m_baseUrl, call), decode);
}

QCoro::Task<> ApiClient::setFocusedStudent(QString clientId, QString roomId, std::optional<QString> studentClientId)
{
    const auto call = ApiCall(HttpMethod::put, roomPath(roomId) + QStringLiteral("/focus"))
                          .withClientId(clientId)
                          .withBody(FocusRequest{studentClientId}.toJson());
    return sendIgnoringAnswer(m_transport, toRequest(m_baseUrl, call));
}

QCoro::Task<StudentWhiteboardPageSnapshot> ApiClient::getStudentWhiteboardPage(QString clientId, int pageIndex,
                                                                               QString roomId, QString studentClientId)
{
    // The client id names the caller, while the student id in the path names whose board is read.
    const auto call = ApiCall(HttpMethod::get, studentPath(roomId, studentClientId) + QStringLiteral("/whiteboard"))
                          .withClientId(clientId)
                          .withQuery({{QLatin1String(room_key::pageIndex), QString::number(pageIndex)}});
    return fetch<StudentWhiteboardPageSnapshot>(m_transport, toRequest(m_baseUrl, call),
                                                &decodeRecord<StudentWhiteboardPageSnapshot>);
}

QCoro::Task<QList<StudentWhiteboardPageSnapshot>> ApiClient::clearStudentWhiteboard(QString clientId, QString roomId,
                                                                                    QString studentClientId)
{
    // The answer carries the student's pages, which decodeClearedPages returns as a list.
    const auto call = ApiCall(HttpMethod::post,
                              studentPath(roomId, studentClientId) + QStringLiteral("/whiteboard/clear"))
                          .withClientId(clientId)
                          .withBody(ClearAnswerBoardRequest().toJson());
    return fetch<QList<StudentWhiteboardPageSnapshot>>(m_transport, toRequest(m_baseUrl, call), &decodeClearedPages);
}

QCoro::Task<> ApiClient::updateMemberDisplayName(QString clientId, QString displayName, QString memberClientId,
                                                 QString roomId)
{
    // The path holds the member being renamed and clientId the one asking. Both are plain strings,
    // so swapping them would still compile.
    const auto call = ApiCall(HttpMethod::patch,
                              roomPath(roomId) + QStringLiteral("/members/") + segment(memberClientId))
                          .withClientId(clientId)
                          .withBody(RenameRequest{displayName}.toJson());
    return sendIgnoringAnswer(m_transport, toRequest(m_baseUrl, call));
}

QCoro::Task<> ApiClient::displayQuestion(QString clientId, QString itemId, QString roomId)
{
    // The student list stays empty here and in assignQuestionToStudent, where the path names the
    // student.
    const auto call = ApiCall(HttpMethod::post, roomPath(roomId) + QStringLiteral("/question/display"))
                          .withClientId(clientId)
                          .withBody(QuestionRequest{itemId, {}}.toJson());
    return sendIgnoringAnswer(m_transport, toRequest(m_baseUrl, call));
}

QCoro::Task<> ApiClient::closeQuestion(QString clientId, QString roomId)
{
    const auto call =
        ApiCall(HttpMethod::post, roomPath(roomId) + QStringLiteral("/question/close")).withClientId(clientId);
    return sendIgnoringAnswer(m_transport, toRequest(m_baseUrl, call));
}

QCoro::Task<> ApiClient::assignQuestionToStudent(QString clientId, QString itemId, QString roomId,
                                                 QString studentClientId)
{
    const auto call = ApiCall(HttpMethod::post, studentPath(roomId, studentClientId) + QStringLiteral("/question"))
                          .withClientId(clientId)
                          .withBody(QuestionRequest{itemId, {}}.toJson());
    return sendIgnoringAnswer(m_transport, toRequest(m_baseUrl, call));
}

QCoro::Task<> ApiClient::assignQuestionBatch(QString clientId, QString itemId, QString roomId,
                                             QStringList studentClientIds)
{
    // Uses batchJson, unlike the single assignment, because the students travel in the body and
    // not in the path.
    const auto call = ApiCall(HttpMethod::post, roomPath(roomId) + QStringLiteral("/students/batch/question"))
                          .withClientId(clientId)
                          .withBody(QuestionRequest{itemId, studentClientIds}.batchJson());
    return sendIgnoringAnswer(m_transport, toRequest(m_baseUrl, call));
}

QCoro::Task<StudentScore> ApiClient::submitScore(QString clientId, std::optional<QString> comment, QString itemId,
                                                 QString roomId, int score, QString studentClientId)
{
    // The request's fields are filled by position, in another order than this function's
    // parameters. Student and item are both strings, so the compiler would not notice a swap.
    const auto call = ApiCall(HttpMethod::put, roomPath(roomId) + QStringLiteral("/scores"))
                          .withClientId(clientId)
                          .withBody(ScoreSubmitRequest{studentClientId, itemId, score, comment}.toJson());
    return fetch<StudentScore>(m_transport, toRequest(m_baseUrl, call), &decodeRecord<StudentScore>);
}

QCoro::Task<QList<StudentScore>> ApiClient::getRoomScores(QString clientId, QString roomId)
{
    const auto call = ApiCall(HttpMethod::get, roomPath(roomId) + QStringLiteral("/scores")).withClientId(clientId);
    return fetch<QList<StudentScore>>(m_transport, toRequest(m_baseUrl, call), &decodeScores);
}

QCoro::Task<CsvDownloadResult> ApiClient::downloadScoresCsv(QString clientId, QString roomId)
{
    const auto call =
        ApiCall(HttpMethod::get, roomPath(roomId) + QStringLiteral("/export/scores.csv")).withClientId(clientId);
    // Only a successful answer reaches decodeCsv; a refusal is still read as a JSON error by
    // exchange.
    return fetch<CsvDownloadResult>(m_transport, toRequest(m_baseUrl, call), &decodeCsv);
}

QCoro::Task<> ApiClient::endRoom(QString clientId, QString roomId)
{
    const auto call = ApiCall(HttpMethod::post, roomPath(roomId) + QStringLiteral("/end")).withClientId(clientId);
    return sendIgnoringAnswer(m_transport, toRequest(m_baseUrl, call));
}

QCoro::Task<AgoraWhiteboardToken> ApiClient::fetchAgoraWhiteboardToken(QString clientId, QString roomId,
                                                                       AgoraWhiteboardScope scope,
                                                                       std::optional<QString> studentClientId)
{
    QueryItems query{{QLatin1String(room_key::scope), wireText(scope)}};
    // An empty student id is treated like a missing one: the key is left out, not sent with an
    // empty value.
    if (studentClientId && !studentClientId->isEmpty())
        query.append({QLatin1String(room_key::studentClientId), *studentClientId});
    const auto call = ApiCall(HttpMethod::get, roomPath(roomId) + QStringLiteral("/agora/whiteboard/token"))
                          .withClientId(clientId)
                          .withQuery(query);
    return fetch<AgoraWhiteboardToken>(m_transport, toRequest(m_baseUrl, call), &decodeRecord<AgoraWhiteboardToken>);
}

QCoro::Task<WhiteboardImageUpload> ApiClient::uploadWhiteboardImage(QString roomUuid, QString uid, QString roomToken,
                                                                    QByteArray image)
{
    HttpRequest request = toRequest(
        m_baseUrl, ApiCall(HttpMethod::post, QStringLiteral("/whiteboard/images")).withBody(std::move(image)));
    // The body is the image's raw bytes, not JSON, so the content type is set explicitly after
    // toRequest.
    request.contentType = QByteArrayLiteral("application/octet-stream");
    // These routes identify the caller by board room, uid and room token, so no client id is set.
    request.headers = boardMemberHeaders(roomUuid, uid, roomToken);
    return fetch<WhiteboardImageUpload>(m_transport, std::move(request), &decodeRecord<WhiteboardImageUpload>);
}

QCoro::Task<QByteArray> ApiClient::downloadWhiteboardImage(QString roomUuid, QString uid, QString roomToken,
                                                           QString imageId)
{
    HttpRequest request = toRequest(m_baseUrl,
                                    ApiCall(HttpMethod::get, QStringLiteral("/whiteboard/images/") + segment(imageId)));
    request.headers = boardMemberHeaders(roomUuid, uid, roomToken);
    // Returns the body unparsed; an empty body on success gives an empty array, not an error.
    return fetch<QByteArray>(m_transport, std::move(request),
                             [](const HttpResponse &response, json::DocumentParser &) { return response.body; });
}

QCoro::Task<PaperItemsPage> ApiClient::searchPaperItems(QString keyword, QString subject)
{
    // Asks for the first page of 20 items only, so further matches need a narrower keyword.
    const auto call = ApiCall(HttpMethod::get, QStringLiteral("/tobrin/paper-items"))
                          .withQuery({{QLatin1String(room_key::subject), subject},
                                      {QLatin1String(room_key::keyword), keyword},
                                      {QLatin1String(room_key::page), QStringLiteral("1")},
                                      {QLatin1String(room_key::pageSize), QStringLiteral("20")}});
    return fetch<PaperItemsPage>(m_transport, toRequest(m_baseUrl, call), &decodeRecord<PaperItemsPage>);
}

QCoro::Task<PaperItemDetail> ApiClient::getPaperItemDetail(QString itemId)
{
    // Item ids are encoded like room ids, so one containing a slash still addresses a single item.
    const auto call = ApiCall(HttpMethod::get, QStringLiteral("/tobrin/paper-items/") + segment(itemId));
    return fetch<PaperItemDetail>(m_transport, toRequest(m_baseUrl, call), &decodeRecord<PaperItemDetail>);
}
