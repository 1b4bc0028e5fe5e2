#pragma once

#include "wire/board/board_errors.h"
#include "wire/board/board_frames.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <vector>

// The text of the board room protocol's frames, keys in a fixed order: what a
// member sends (the engine writes it) and what the service sends.

// --- What a member sends ---
QByteArray frameJson(const board_frame::Join &join);
QByteArray frameJson(const board_frame::Ping &ping);
QByteArray frameJson(const board_frame::Op &op);
QByteArray frameJson(const board_frame::Live &live);
QByteArray frameJson(const board_frame::LiveEnd &end);
QByteArray frameJson(const board_frame::Laser &laser);
QByteArray frameJson(const board_frame::View &view);

// --- What the service sends ---
QByteArray frameJson(const board_frame::Joined &joined);
QByteArray frameJson(const board_frame::Synced &synced);
QByteArray frameJson(const board_frame::Ack &ack);
QByteArray frameJson(const board_frame::Error &error);
QByteArray frameJson(const board_frame::Pong &pong);
QByteArray frameJson(const board_frame::Relayed<board_frame::Live> &live);
QByteArray frameJson(const board_frame::Relayed<board_frame::LiveEnd> &end);
QByteArray frameJson(const board_frame::Relayed<board_frame::Laser> &laser);
QByteArray frameJson(const board_frame::Relayed<board_frame::View> &view);
// The error frame that answers a refusal.
QByteArray refusalFrameJson(const BoardRefusal &refusal);

// The service keeps operations and elements as text and sends them from it.
// An operation in the service's form; an undo or redo with the elements it
// brings back (elementJson() texts).
QByteArray operationJson(const BoardOp &op, const QList<QByteArray> &restored = {});
// A stroke or image element with the sequence number of the operation that added it.
QByteArray elementJson(const BoardElement &element, qint64 seq);
// The operationJson() of the operation adding the element and the element's
// elementJson(), its shape written once for both.
struct AddedJson
{
    QByteArray operation;
    QByteArray element;
};
AddedJson addedJson(const BoardElement &element, qint64 seq);
// An accepted operation as the other members receive it, from its operationJson().
QByteArray acceptedFrameJson(qint64 seq, const QString &id, const QString &by, const QByteArray &operation);
// A scene frame with the elements (elementJson() texts) from `next` on, as
// many as fit under `capBytes` and at least one; `next` moves past them.
QByteArray sceneFrameJson(const std::vector<QByteArray> &elements, std::size_t &next, qsizetype capBytes);
