/*
 * Settles the error's texts once, at construction, so the later queries only read members or
 * compare the stored code.
 */
#include "core/network/api_exception.h"

namespace {

const QString kFallbackMessage = QStringLiteral("请求失败");

} // namespace

// Members initialise in declaration order: toString() reads the other three, so m_what has to stay
// declared last.
ApiException::ApiException(QString message, std::optional<int> statusCode, std::optional<QString> code)
    : m_message(message.isEmpty() ? kFallbackMessage : std::move(message))
    , m_statusCode(statusCode)
    , m_code(std::move(code))
    , m_what(toString().toUtf8())
{
}

bool ApiException::isRoomFull() const
{
    // An absent code compares unequal to the text, so no separate check is needed.
    return m_code == QLatin1String("ROOM_FULL");
}

bool ApiException::isRoomNotFound() const
{
    return m_code == QLatin1String("ROOM_NOT_FOUND");
}

QString ApiException::toString() const
{
    const QString null = QStringLiteral("null");
    return QStringLiteral("ApiException(%1, %2, %3)")
        .arg(m_statusCode ? QString::number(*m_statusCode) : null, m_code.value_or(null), m_message);
}

const char *ApiException::what() const noexcept
{
    return m_what.constData();
}
