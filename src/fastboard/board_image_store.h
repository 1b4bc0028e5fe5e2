#pragma once

#include "wire/board/board_operations.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <vector>

class ApiClient;

// The pictures of a board room's image elements, downloaded with a member's
// credentials once per image id when an element showing it appears. A failed
// download or undecodable answer leaves the image missing (views keep their
// placeholder) until an element with that id appears again.
class BoardImageStore : public QObject
{
    Q_OBJECT

public:
    // `api` must outlive the store.
    BoardImageStore(ApiClient &api, QString roomUuid, QString uid, QString roomToken, QObject *parent = nullptr);

    // Starts downloading the images of these elements that are neither held
    // nor on their way.
    void want(const std::vector<BoardElementPtr> &elements);
    // The picture of an image id; a null image until it has arrived.
    QImage image(const QString &imageId) const { return m_images.value(imageId); }

signals:
    void imageReady(const QString &imageId);

private:
    QCoro::Task<> download(QString imageId);

    ApiClient &m_api;
    const QString m_roomUuid;
    const QString m_uid;
    const QString m_roomToken;
    QHash<QString, QImage> m_images;
    QSet<QString> m_loading;
};
