/*
 * Reads the credentials for a whiteboard room, tells whether they suffice for joining, and turns
 * them into room options. toFastRoomOptions does not call isComplete, so a caller has to ask that
 * first or may get options with empty credentials.
 */
#include "wire/records/agora_whiteboard_token.h"

#include "wire/json/json_read.h"

bool AgoraWhiteboardToken::isComplete() const
{
    return !appIdentifier.isEmpty() && !uuid.isEmpty() && !roomToken.isEmpty() && !uid.isEmpty();
}

FastRoomOptions AgoraWhiteboardToken::toFastRoomOptions(std::optional<double> ratio) const
{
    FastRoomOptions options;
    options.appIdentifier = appIdentifier;
    options.roomUuid = uuid;
    options.roomToken = roomToken;
    options.uid = uid;
    // The region stays raw text until here. Tokens with "cn-hz" and "CN_HZ" therefore compare
    // unequal, yet both give cnHz.
    options.region = parseFastRegion(region);
    options.writable = writable;
    options.containerSizeRatio = ratio;
    return options;
}

AgoraWhiteboardToken AgoraWhiteboardToken::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    AgoraWhiteboardToken token;
    token.appIdentifier = reader.text("app_identifier");
    token.uuid = reader.text("uuid");
    token.roomToken = reader.text("room_token");
    token.uid = reader.text("uid");
    // token.region still holds its initial "cn-hz" at this point and goes in as the fallback.
    token.region = reader.text("region", token.region);
    token.writable = reader.boolean("writable", token.writable);
    reader.discardText("role");
    return token;
}

AgoraWhiteboardsSummary AgoraWhiteboardsSummary::fromJson(simdjson::dom::object object)
{
    // "answer_uuids" is read leniently (any kind is accepted) and kept by
    // nobody, so only "shared_uuid" can make the summary fail.
    json::ObjectReader(object).discardText("shared_uuid");
    return {};
}
