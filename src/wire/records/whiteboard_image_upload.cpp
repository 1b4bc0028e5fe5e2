/*
 * Reads and writes the answer to an image upload, refusing an empty image id and sides that are
 * not positive or do not fit an int.
 */
#include "wire/records/whiteboard_image_upload.h"

#include "wire/json/json_read.h"
#include "wire/json/json_write.h"
#include "wire/records/room_keys.h"

#include <limits>

namespace {

int sideOf(const json::ObjectReader &reader, std::string_view key)
{
    const qint64 side = reader.requiredInteger(key);
    // Checked while still 64 bits wide, because the cast below would turn 2147483648 into a
    // negative int.
    if (side <= 0 || side > std::numeric_limits<int>::max())
        json::failKey(key, "out of range");
    return int(side);
}

} // namespace

WhiteboardImageUpload WhiteboardImageUpload::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    QString image = reader.requiredText(room_key::image);
    if (image.isEmpty())
        json::failKey(room_key::image, "must not be empty");
    // Braces evaluate left to right, so when both sides are bad the error names the width.
    return WhiteboardImageUpload{std::move(image), sideOf(reader, room_key::width), sideOf(reader, room_key::height)};
}

QByteArray WhiteboardImageUpload::toJson() const
{
    json::Writer writer;
    // clang-format off
    writer.beginObject()
        .key(room_key::image).value(image)
        .key(room_key::width).value(width)
        .key(room_key::height).value(height)
        .endObject();
    // clang-format on
    return writer.toByteArray();
}
