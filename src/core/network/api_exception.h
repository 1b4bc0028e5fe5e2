#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

// The error of every failed REST call. Its message can be shown to users as it is.
class ApiException : public std::exception
{
public:
    explicit ApiException(QString message, std::optional<int> statusCode = std::nullopt,
                          std::optional<QString> code = std::nullopt);

    // Text for the user; never empty.
    const QString &message() const { return m_message; }
    // HTTP status of the failed response; absent when there was no response.
    std::optional<int> statusCode() const { return m_statusCode; }
    // The server's error code, only when the server sent one.
    const std::optional<QString> &code() const { return m_code; }

    bool isRoomFull() const;
    bool isRoomNotFound() const;

    // "ApiException(<status>, <code>, <message>)", an absent value written as "null".
    QString toString() const;

    const char *what() const noexcept override;

private:
    QString m_message;
    std::optional<int> m_statusCode;
    std::optional<QString> m_code;
    QByteArray m_what;
};
