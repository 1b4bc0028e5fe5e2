#include "features/home/join_link.h"

#include "features/home/room_code.h"

#include <QUrl>

JoinLink::JoinLink(QString roomCode, QString refusal)
    : m_roomCode(std::move(roomCode))
    , m_refusal(std::move(refusal))
{
}

JoinLink JoinLink::refused(QString reason)
{
    return JoinLink(QString(), std::move(reason));
}

JoinLink JoinLink::fromRoomCode(QStringView code)
{
    if (code.isEmpty())
        return refused(QStringLiteral("缺少要加入的房间码"));
    if (!isValidRoomCode(code))
        return refused(QStringLiteral("要加入的房间码无效，房间码应为 6 位数字"));
    return JoinLink(code.toString(), QString());
}

// QUrl in strict mode does the parsing: it marks malformed links invalid,
// folds the scheme and host to lower case and decodes percent-encoded digits,
// so only the parts left need checking here. The path is kept encoded, so an
// encoded '/' or blank cannot pass for part of a code.
JoinLink JoinLink::fromLink(QStringView link)
{
    const QUrl url(link.toString(), QUrl::StrictMode);
    if (url.scheme() != QLatin1String("sorvaly"))
        return refused(QStringLiteral("无法打开该链接：只能打开 sorvaly://join/房间码 形式的加入链接"));

    const QString path = url.path(QUrl::FullyEncoded);
    const bool atMostOneSegment = path.isEmpty() || (path.startsWith(u'/') && path.indexOf(u'/', 1) < 0);
    if (!url.isValid() || url.authority(QUrl::FullyEncoded) != QLatin1String("join") || !atMostOneSegment
        || url.hasQuery() || url.hasFragment())
        return refused(QStringLiteral("加入链接格式不正确，应为 sorvaly://join/房间码"));
    return fromRoomCode(QStringView(path).mid(1));
}

JoinLink JoinLink::fromOptionValue(QStringView value)
{
    return value.contains(u':') ? fromLink(value) : fromRoomCode(value);
}
