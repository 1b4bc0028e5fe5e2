/*
 * Turns the two kinds of failure into fixed user texts: an HTTP status goes through a table and
 * then through ranges, a Qt error through a switch. Both functions end in a catch-all, so no input
 * yields an empty text. Only the status texts carry their number.
 */
#include "core/network/http_failure_text.h"

#include <QHash>

namespace {

QString withStatus(const QString &text, int statusCode)
{
    // The text is filled in first and the second arg() then takes the lowest marker left, so a
    // text must hold no % marker of its own. 404 becomes "请求的资源不存在（404）".
    return QStringLiteral("%1（%2）").arg(text).arg(statusCode);
}

} // namespace

QString httpStatusText(int statusCode)
{
    // Built on the first call and shared by later ones.
    static const QHash<int, QString> texts{
        {400, QStringLiteral("请求无效")},           {401, QStringLiteral("需要身份验证")},
        {403, QStringLiteral("没有访问权限")},       {404, QStringLiteral("请求的资源不存在")},
        {405, QStringLiteral("不支持该请求方法")},   {408, QStringLiteral("请求超时")},
        {409, QStringLiteral("请求与当前状态冲突")}, {410, QStringLiteral("请求的资源已不存在")},
        {413, QStringLiteral("请求内容过大")},       {429, QStringLiteral("请求过于频繁，请稍后重试")},
        {500, QStringLiteral("服务器错误")},         {501, QStringLiteral("服务器不支持该请求")},
        {502, QStringLiteral("网关错误")},           {503, QStringLiteral("服务暂时不可用")},
        {504, QStringLiteral("网关超时")},
    };
    // Exact entries go before the ranges, which would otherwise hide them: 404 gets its own text,
    // while 418 is not listed and falls to the 4xx one.
    if (const auto it = texts.constFind(statusCode); it != texts.constEnd())
        return withStatus(*it, statusCode);
    if (statusCode >= 300 && statusCode < 400)
        return withStatus(QStringLiteral("服务器要求重定向，请求未完成"), statusCode);
    if (statusCode >= 400 && statusCode < 500)
        return withStatus(QStringLiteral("请求被服务器拒绝"), statusCode);
    if (statusCode >= 500 && statusCode < 600)
        return withStatus(QStringLiteral("服务器错误"), statusCode);
    // Reached by 1xx and by numbers outside 300–599. An unlisted 2xx would land here too, so
    // callers pass only refused statuses.
    return withStatus(QStringLiteral("服务器返回了异常状态"), statusCode);
}

QString networkErrorText(QNetworkReply::NetworkError error)
{
    // Errors that call for the same words share a return, as the five proxy connection failures
    // do.
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("服务器拒绝了连接");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("服务器意外关闭了连接");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("找不到服务器");
    // The transport also passes this value itself when its watchdog reports a connect time-out.
    case QNetworkReply::TimeoutError:
        return QStringLiteral("网络连接超时");
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("请求已取消");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("无法建立安全连接");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("网络连接已断开");
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return QStringLiteral("当前不允许后台网络请求");
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("服务器重定向异常");
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("网络错误");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError:
        return QStringLiteral("代理服务器连接失败");
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("代理服务器需要身份验证");
    case QNetworkReply::ProtocolUnknownError:
        return QStringLiteral("不支持的网络协议");
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
        return QStringLiteral("服务器响应格式错误");
    // Also takes the errors Qt derives from HTTP statuses, such as ContentNotFoundError; the
    // transport describes those by status through httpStatusText() instead.
    default:
        return QStringLiteral("请求失败");
    }
}
