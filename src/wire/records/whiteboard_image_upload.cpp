/*
 * Decodes the answer to an image upload and refuses an empty image id or a side that is not a
 * positive int.
 */
#include "wire/records/whiteboard_image_upload.h"

#include "wire/json/json_read.h"

#include <limits>

namespace {

int sideOf(const json::ObjectReader &reader, std::string_view key)
{
    const qint64 side = reader.requiredInteger(key);
    // Checked while still 64-bit: 4294967297 would narrow to 1 in the cast and look valid.
    if (side <= 0 || side > std::numeric_limits<int>::max())
        json::failKey(key, "out of range");
    return int(side);
}

} // namespace

WhiteboardImageUpload WhiteboardImageUpload::fromJson(simdjson::dom::object object)
{
    const json::ObjectReader reader(object);
    QString image = reader.requiredText("image");
    if (image.isEmpty())
        json::failKey("image", "must not be empty");
    return WhiteboardImageUpload{std::move(image), sideOf(reader, "width"), sideOf(reader, "height")};
}
