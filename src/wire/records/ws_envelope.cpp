/*
 * Wraps room messages as envelopes whose payload exists as a json::Value, as a parsed simdjson
 * object, or as both. Copies of an envelope share one Body, and the const accessors fill in its
 * missing form on first use. WsFrameReader borrows a parser from its pool for each frame and hands
 * it to the Body, because the parsed object points into that parser's memory. When the last holder
 * lets go, the parser returns to the pool, or is freed if the reader has gone or the pool is full.
 */
#include "wire/records/ws_envelope.h"

#include "wire/json/json_write.h"
#include "wire/records/room_keys.h"

#include <mutex>
#include <optional>
#include <utility>

// The two forms of a payload; whichever is missing is made on first use. A
// parsed form keeps the parser that holds its document.
struct WsEnvelope::Body
{
    // At least one of value and object is set before an envelope is handed out; the accessors
    // dereference one form when the other is missing. They write here without a lock, so envelopes
    // sharing a Body are to be used by one thread at a time.
    std::optional<json::Value> value;
    std::optional<simdjson::dom::object> object;
    std::shared_ptr<json::DocumentParser> parser;
};

struct WsFrameReader::Pool
{
    // Idle parsers kept for later frames; more than this are freed.
    static constexpr std::size_t kMaxIdle = 4;
    std::vector<std::unique_ptr<json::DocumentParser>> idle;

    // An envelope may go in another thread than the one that reads frames.
    std::mutex mutex;

    // Takes an idle parser or makes one, and returns it with a deleter that gives it back instead
    // of destroying it. If parsing throws, the same deleter recycles the parser.
    static std::shared_ptr<json::DocumentParser> acquire(const std::shared_ptr<Pool> &pool)
    {
        std::unique_ptr<json::DocumentParser> parser;
        {
            const std::lock_guard lock(pool->mutex);
            if (!pool->idle.empty()) {
                parser = std::move(pool->idle.back());
                pool->idle.pop_back();
            }
        }
        if (!parser)
            parser = std::make_unique<json::DocumentParser>();
        // Held weakly so that envelopes outliving the reader do not keep the pool and its idle
        // parsers in memory.
        const std::weak_ptr<Pool> home = pool;
        return std::shared_ptr<json::DocumentParser>(parser.release(), [home](json::DocumentParser *used) {
            // Owned from the start, so a parser that is not put back is freed on leaving, after
            // the lock is released. With four already idle, a fifth takes this way.
            std::unique_ptr<json::DocumentParser> owned(used);
            if (const auto pool = home.lock()) {
                const std::lock_guard lock(pool->mutex);
                if (pool->idle.size() < kMaxIdle)
                    pool->idle.push_back(std::move(owned));
            }
        });
    }
};

namespace {

const json::Value &emptyObject()
{
    // Built once and then shared; the local parser can go because the value is a copy.
    static const json::Value value = [] {
        simdjson::dom::parser parser;
        return json::Value::fromObject(parser.parse("{}", 2).get_object().value());
    }();
    return value;
}

struct DecodedEnvelope
{
    QString type;
    std::optional<simdjson::dom::object> payload;
};

DecodedEnvelope decodeEnvelope(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    DecodedEnvelope decoded{reader.requiredText(room_key::type), reader.optionalObject(room_key::payload)};
    // "ts" is absent or any JSON integer (null is not absent here).
    simdjson::dom::element ts;
    // A failed lookup counts as absent. The unsigned test admits integers above the signed range,
    // such as 9223372036854775808, while 1.5 and null are refused.
    if (object[room_key::ts].get(ts) == simdjson::SUCCESS && !ts.is_int64() && !ts.is_uint64())
        throw json::FormatError("\"ts\" must be an integer");
    return decoded;
}

} // namespace

WsEnvelope::WsEnvelope(QString type, json::Value payload)
    : m_type(std::move(type))
    , m_body(std::make_shared<Body>())
{
    m_body->value = payload.isNull() ? emptyObject() : std::move(payload);
}

WsEnvelope::WsEnvelope(QString type, std::shared_ptr<Body> body)
    : m_type(std::move(type))
    , m_body(std::move(body))
{
}

WsEnvelope WsEnvelope::fromJson(simdjson::dom::object object)
{
    DecodedEnvelope decoded = decodeEnvelope(object);
    return WsEnvelope(std::move(decoded.type),
                      decoded.payload ? json::Value::fromObject(*decoded.payload) : json::Value());
}

const json::Value &WsEnvelope::payload() const
{
    if (!m_body->value)
        m_body->value = json::Value::fromObject(*m_body->object);
    return *m_body->value;
}

simdjson::dom::object WsEnvelope::payloadObject() const
{
    // A frame that came without a payload gets here too, as its Body holds only the empty value.
    // The new parser then replaces the frame's, which goes back to the pool.
    if (!m_body->object) {
        // Only envelopes made from a value get here (tests, outgoing messages).
        m_body->parser = std::make_shared<json::DocumentParser>();
        m_body->object = m_body->parser->parseObject(m_body->value->toJson());
    }
    return *m_body->object;
}

QByteArray WsEnvelope::toJson(qint64 tsMillis) const
{
    // Kept in a local because the view passed on points into it.
    const QByteArray payloadJson = payload().toJson();
    return toJson(m_type, json::bytesView(payloadJson), tsMillis);
}

QByteArray WsEnvelope::toJson(const QString &type, std::string_view payloadJson, qint64 tsMillis)
{
    json::Writer writer;
    // The payload text goes in as it stands, so it must already be a complete JSON object.
    writer.beginObject().key(room_key::type).value(type).key(room_key::payload).raw(payloadJson);
    writer.key(room_key::ts).value(tsMillis).endObject();
    return writer.toByteArray();
}

WsFrameReader::WsFrameReader()
    : m_pool(std::make_shared<Pool>())
{
}

WsFrameReader::~WsFrameReader() = default;

WsEnvelope WsFrameReader::read(const QByteArray &text)
{
    std::shared_ptr<json::DocumentParser> parser = Pool::acquire(m_pool);
    const simdjson::dom::object frame = parser->parseObject(text);
    return envelopeOf(std::move(parser), frame);
}

WsEnvelope WsFrameReader::read(QStringView text)
{
    std::shared_ptr<json::DocumentParser> parser = Pool::acquire(m_pool);
    const simdjson::dom::object frame = parser->parseObject(m_utf8, text);
    return envelopeOf(std::move(parser), frame);
}

void WsFrameReader::releaseIdleMemory()
{
    // Swapped out under the lock but freed after it, so an envelope returning its parser meanwhile
    // waits only for the swap. Parsers still held by envelopes are untouched and come back later.
    std::vector<std::unique_ptr<json::DocumentParser>> idle;
    {
        const std::lock_guard lock(m_pool->mutex);
        idle.swap(m_pool->idle);
    }
    // Ends the view given out by lastFrame().
    m_utf8 = json::PaddedUtf8Buffer();
}

WsEnvelope WsFrameReader::envelopeOf(std::shared_ptr<json::DocumentParser> parser, simdjson::dom::object frame)
{
    DecodedEnvelope decoded = decodeEnvelope(frame);
    auto body = std::make_shared<WsEnvelope::Body>();
    // The payload object is only a view into this parser's document, so both must live in the same
    // Body.
    body->parser = std::move(parser);
    if (decoded.payload)
        body->object = decoded.payload;
    else
        body->value = emptyObject();
    return WsEnvelope(std::move(decoded.type), std::move(body));
}
