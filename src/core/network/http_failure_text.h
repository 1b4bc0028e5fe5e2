#pragma once

#include <QNetworkReply>
#include <QString>

// The HTTP client's own descriptions of failures, in Simplified Chinese. Qt's
// errorString() is English and would reach users, so it is never shown.

// A refused HTTP status (anything outside 200–299), with the status in the text.
QString httpStatusText(int statusCode);
// A transport failure reported by Qt; "请求失败" for anything not listed.
QString networkErrorText(QNetworkReply::NetworkError error);
