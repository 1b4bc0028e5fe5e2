#pragma once

#include <QByteArray>
#include <QString>

#include <simdjson.h>

// The answer to an image upload of the interactive whiteboard: the id the
// service stored the image under and its size in pixels. Immutable; fromJson
// throws json::FormatError.
struct WhiteboardImageUpload
{
    QString image;
    int width = 0;
    int height = 0;

    bool operator==(const WhiteboardImageUpload &) const = default;

    static WhiteboardImageUpload fromJson(simdjson::dom::object object);
    QByteArray toJson() const;
};
