#pragma once

#include "wire/strokes/paint_content.h"
#include "wire/strokes/stroke_record.h"

#include <QByteArray>

#include <simdjson.h>

#include <vector>

namespace json {
class Writer;
}

// Stroke records <-> canvas elements.
//
// Reading is strict about number forms: reals must be JSON reals ("2.0"),
// integers JSON integers. Missing, null or mistyped required keys, enumeration
// indices out of range, an unknown "type" ("Unsupported stroke type: X") and an
// unknown path step ("Unknown operation step type: X") throw json::FormatError.
// Keys a reader does not use are ignored, the optional paint filters included
// (they are never written).

// Decodes one record into its element.
PaintContent paintContentFromJson(simdjson::dom::object record);

// The elements of a page in order. Any undecodable record fails the whole list
// with its error; no partial list.
std::vector<PaintContentPtr> paintContentsFromJsonList(const StrokeList &records);

// Writes "type" and the kind's keys in their order into an object the caller
// has begun (so that further keys can follow).
void writePaintContentMembers(json::Writer &writer, const PaintContent &content);

// The element's record as a JSON object.
QByteArray paintContentToJson(const PaintContent &content);
