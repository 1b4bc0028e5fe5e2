#pragma once

#include <QByteArrayView>

#include <array>

namespace server {

// The header of an unmasked final text frame of `length` bytes (RFC 6455,
// 5.2): a server never masks what it sends.
class TextFrameHeader
{
public:
    explicit TextFrameHeader(qint64 length);

    const char *data() const { return m_bytes.data(); }
    qsizetype size() const { return m_size; }

private:
    std::array<char, 10> m_bytes{};
    qsizetype m_size = 2;
};

} // namespace server
