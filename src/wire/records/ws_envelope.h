#pragma once

#include "wire/json/json_read.h"
#include "wire/json/json_value.h"

#include <QByteArray>
#include <QString>

#include <simdjson.h>

#include <memory>
#include <string_view>
#include <vector>

// One message of the room WebSocket, in either direction: an event name and
// its data. The payload is always a JSON object, shared between copies.
//
// The payload can be read two ways: as a generic json::Value tree, or as the
// simdjson object it was parsed into, which handlers of large payloads (stroke
// pages) decode straight into compact values. Each form is made on first use
// from the other. An envelope read from a connection keeps its parsed frame
// alive until the last copy goes, so keep envelopes only while handling them.
class WsEnvelope
{
public:
    // A null payload stands for an empty object.
    WsEnvelope(QString type, json::Value payload);

    // Decodes an incoming message object: "type" must be text; "payload" an
    // object, or absent or null for an empty one; "ts" an integer or absent
    // (it is checked, not kept). Throws json::FormatError otherwise. The
    // payload is copied into a json::Value; the object may go afterwards.
    static WsEnvelope fromJson(simdjson::dom::object object);

    // The outgoing text: exactly {"type":…,"payload":…,"ts":…} in that order,
    // ts being the sender's clock in whole milliseconds since the Unix epoch.
    QByteArray toJson(qint64 tsMillis) const;
    // The same for a payload already written as a JSON object text.
    static QByteArray toJson(const QString &type, std::string_view payloadJson, qint64 tsMillis);

    const QString &type() const { return m_type; }
    const json::Value &payload() const;
    // The payload as a parsed object, valid while this envelope or a copy lives.
    simdjson::dom::object payloadObject() const;

private:
    friend class WsFrameReader;
    struct Body;
    WsEnvelope(QString type, std::shared_ptr<Body> body);

    QString m_type;
    std::shared_ptr<Body> m_body;
};

// Parses the incoming frames of one connection into envelopes that keep their
// parsed frame. Parsers are recycled: a frame's parser stays with its envelope
// until the last copy goes, then serves a later frame, so steady traffic parses
// into memory that is already in place. One thread reads; the envelopes may be
// handed to another and go there.
class WsFrameReader
{
public:
    WsFrameReader();
    ~WsFrameReader();
    WsFrameReader(const WsFrameReader &) = delete;
    WsFrameReader &operator=(const WsFrameReader &) = delete;

    // Throws json::FormatError as WsEnvelope::fromJson does, and for invalid
    // JSON or a frame above the size cap.
    WsEnvelope read(const QByteArray &text);
    // The same for a frame as the WebSocket hands it over, encoded into a
    // buffer the reader keeps for its frames.
    WsEnvelope read(QStringView text);
    // The UTF-8 size of the frame last read by read(QStringView).
    qsizetype lastFrameBytes() const { return qsizetype(m_utf8.size()); }
    // That frame's UTF-8 text, followed by simdjson's padding; valid until the next read.
    std::string_view lastFrame() const { return m_utf8.text(); }
    // Frees the idle parsers and the UTF-8 buffer, each sized for the largest
    // frame it has read (a 10 MB page leaves tens of megabytes), for a pause
    // in large frames; the next frame allocates afresh.
    void releaseIdleMemory();

private:
    struct Pool;
    static WsEnvelope envelopeOf(std::shared_ptr<json::DocumentParser> parser, simdjson::dom::object frame);

    std::shared_ptr<Pool> m_pool;
    json::PaddedUtf8Buffer m_utf8;
};
