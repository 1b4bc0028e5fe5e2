/*
 * Turns each text frame of a member's socket into a ChannelMessage and emits it, with the strokes
 * of the two whiteboard snapshot types prepared on the way.
 */
#include "channel/channel_frame_decoder.h"

#include "net/member_socket.h"
#include "wire/records/wire_types.h"

namespace server {

// Being the socket's child, the decoder lives no longer than the socket whose signal it listens
// to.
ChannelFrameDecoder::ChannelFrameDecoder(MemberSocket &socket, QString clientId)
    : QObject(&socket)
    , m_clientId(std::move(clientId))
{
    connect(&socket, &MemberSocket::textReceived, this, &ChannelFrameDecoder::decodeFrame);
}

void ChannelFrameDecoder::decodeFrame(const QString &text)
{
    std::optional<WsEnvelope> envelope;
    try {
        // Parsed once; the payload stays in the parsed frame for the handlers.
        envelope = m_reader.read(text);
    } catch (const json::FormatError &) {
        return; // a malformed frame is dropped; the connection stays up
    }
    ChannelMessage message{std::move(*envelope), m_reader.lastFrameBytes(), {}, {}};
    // Taken from message because the local envelope has just been moved from. Other types than the
    // two below leave both stroke fields empty.
    const QString &type = message.envelope.type();
    if (type == wire_types::studentWbSnapshot)
        message.answerStrokes = AnswerStrokes::prepare(message.envelope.payloadObject(),
                                                       m_strokeTexts.find(m_reader.lastFrame()));
    else if (type == wire_types::wbSnapshot)
        message.lectureStrokes = LectureStrokes::prepare(message.envelope.payloadObject(),
                                                         m_strokeTexts.find(m_reader.lastFrame()), m_clientId);
    emit messageReceived(message);
}

} // namespace server
