/*
 * Fetches each wanted image in its own detached coroutine and announces it once decoded. An id
 * moves from the loading set to the image hash on success, or just leaves the set on failure, so a
 * later want can try again.
 */
#include "fastboard/board_image_store.h"

#include "core/detached_task.h"
#include "core/network/api_client.h"
#include "core/network/api_exception.h"

#include <QPointer>

BoardImageStore::BoardImageStore(ApiClient &api, QString roomUuid, QString uid, QString roomToken, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_roomUuid(std::move(roomUuid))
    , m_uid(std::move(uid))
    , m_roomToken(std::move(roomToken))
{
}

void BoardImageStore::want(const std::vector<BoardElementPtr> &elements)
{
    for (const BoardElementPtr &element : elements) {
        const auto *shape = std::get_if<ImageShape>(&element->shape);
        if (!shape || m_images.contains(shape->imageId) || m_loading.contains(shape->imageId))
            continue;
        // Marked before the download starts, so a second element with the same image does not
        // start another.
        m_loading.insert(shape->imageId);
        startDetached(download(shape->imageId));
    }
}

// The id is taken by value because the coroutine outlives the caller's reference across the await.
QCoro::Task<> BoardImageStore::download(QString imageId)
{
    const QPointer<BoardImageStore> self(this);
    QByteArray bytes;
    try {
        bytes = co_await m_api.downloadWhiteboardImage(m_roomUuid, m_uid, m_roomToken, imageId);
    } catch (const ApiException &) {
        // Left missing: the placeholder stays.
    }
    // The store may have been destroyed during the await, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    m_loading.remove(imageId);
    QImage image = QImage::fromData(bytes);
    // A failed download leaves the bytes empty, which also decodes to a null image and ends here.
    if (image.isNull())
        co_return;
    m_images.insert(imageId, std::move(image));
    emit imageReady(imageId);
}
