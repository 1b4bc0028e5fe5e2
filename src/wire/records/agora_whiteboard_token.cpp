/*
 * Reads whiteboard credentials from JSON, writes them back, and turns them into the options for
 * joining a room. fromJson() accepts missing credentials as empty strings, so isComplete() is what
 * tells whether a token can be used to join.
 */
#include "wire/records/agora_whiteboard_token.h"

#include "wire/json/json_read.h"
#include "wire/json/json_write.h"
#include "wire/records/room_keys.h"

bool AgoraWhiteboardToken::isComplete() const
{
    return !appIdentifier.isEmpty() && !uuid.isEmpty() && !roomToken.isEmpty() && !uid.isEmpty();
}

FastRoomOptions AgoraWhiteboardToken::toFastRoomOptions(std::optional<double> ratio) const
{
    // classroomRoomId and useMultiViews keep their defaults here; a caller that wants the board
    // socket routed by classroom room sets the id afterwards.
    FastRoomOptions options;
    options.appIdentifier = appIdentifier;
    options.roomUuid = uuid;
    options.roomToken = roomToken;
    options.uid = uid;
    options.region = parseFastRegion(region);
    options.writable = writable;
    options.containerSizeRatio = ratio;
    return options;
}

AgoraWhiteboardToken AgoraWhiteboardToken::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    AgoraWhiteboardToken token;
    token.appIdentifier = reader.text(room_key::appIdentifier);
    token.uuid = reader.text(room_key::uuid);
    token.roomToken = reader.text(room_key::roomToken);
    token.uid = reader.text(room_key::uid);
    // The member's initial value serves as the fallback, so an absent or null region stays
    // "cn-hz".
    token.region = reader.text(room_key::region, token.region);
    token.writable = reader.boolean(room_key::writable, token.writable);
    // A role that is neither text nor null still fails the whole token, though toJson() never
    // writes it.
    reader.discardText(room_key::role);
    return token;
}

// The text contains roomToken, so the rule against showing or logging it covers this result too.
QByteArray AgoraWhiteboardToken::toJson() const
{
    json::Writer writer;
    // clang-format off
    writer.beginObject()
        .key(room_key::appIdentifier).value(appIdentifier)
        .key(room_key::uuid).value(uuid)
        .key(room_key::roomToken).value(roomToken)
        .key(room_key::uid).value(uid)
        .key(room_key::region).value(region)
        .key(room_key::writable).value(writable)
        .endObject();
    // clang-format on
    return writer.toByteArray();
}

AgoraWhiteboardsSummary AgoraWhiteboardsSummary::fromJson(simdjson::dom::object object)
{
    // "answer_uuids" is read leniently (any kind is accepted) and kept by
    // nobody, so only "shared_uuid" can make the summary fail.
    json::ObjectReader(object).discardText(room_key::sharedUuid);
    return {};
}
