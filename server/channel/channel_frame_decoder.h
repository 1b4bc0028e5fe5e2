#pragma once

#include "boards/prepared_strokes.h"
#include "wire/records/ws_envelope.h"

#include <QObject>
#include <QString>

#include <optional>

namespace server {

class MemberSocket;

// A member's message as its socket thread decoded it.
struct ChannelMessage
{
    WsEnvelope envelope;
    qsizetype frameBytes; // the size of the frame's UTF-8 text
    // A stroke page's strokes, ready to store: for "student_wb_snapshot" and "wb_snapshot".
    std::optional<AnswerStrokes> answerStrokes;
    std::optional<LectureStrokes> lectureStrokes;
};

// Decodes a member's text frames into envelopes in the thread of its socket,
// as its child, and prepares stroke pages' strokes (see prepared_strokes.h).
// Frames that are not JSON objects of the envelope's form (WsEnvelope) are
// dropped, binary frames are not read.
class ChannelFrameDecoder : public QObject
{
    Q_OBJECT

public:
    // The member has that client id.
    ChannelFrameDecoder(MemberSocket &socket, QString clientId);

    // Frees the frame reader's idle parsers and buffer (see WsFrameReader),
    // and the buffers that found the last stroke page's records.
    void releaseIdleMemory()
    {
        m_reader.releaseIdleMemory();
        m_strokeTexts.releaseIdleMemory();
    }

signals:
    void messageReceived(const ChannelMessage &message);

private:
    void decodeFrame(const QString &text);

    QString m_clientId;
    WsFrameReader m_reader;
    SentStrokeTexts m_strokeTexts;
};

} // namespace server
