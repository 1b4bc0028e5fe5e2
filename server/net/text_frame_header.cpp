/*
 * Builds the frame header in the shortest of its three forms: 2, 4 or 10 bytes.
 */
#include "net/text_frame_header.h"

#include <QtEndian>

namespace server {

TextFrameHeader::TextFrameHeader(qint64 length)
{
    constexpr char kFinalTextFrame = char(0x81);
    m_bytes[0] = kFinalTextFrame;
    if (length < 126) {
        m_bytes[1] = char(length);
    } else if (length <= 0xFFFF) {
        // For 300 bytes: 126, then 0x01 0x2C, four bytes in all.
        m_bytes[1] = char(126);
        qToBigEndian(quint16(length), m_bytes.data() + 2);
        m_size = 4;
    } else {
        m_bytes[1] = char(127);
        qToBigEndian(quint64(length), m_bytes.data() + 2);
        m_size = 10;
    }
}

} // namespace server
