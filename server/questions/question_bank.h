#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace server {

// The built-in question bank: items over the six subjects and every item type.
class QuestionBank
{
public:
    QuestionBank();

    // The item as it is displayed to a room or assigned to a student: a JSON
    // object text with "type", "stem", "stem_images", "options", "stem_latex"
    // and "options_latex". None for an unknown id.
    std::optional<QByteArray> snapshotJson(const QString &itemId) const;
    // A short plain-text preview of the item's stem, for score lists. None for
    // an unknown id.
    std::optional<QString> stemPreview(const QString &itemId) const;
};

} // namespace server
