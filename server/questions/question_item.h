#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace server {

// One item of the built-in question bank, as read from its data file.
struct QuestionItem
{
    QString id;
    QString subject;
    QString type;
    int difficulty = 1;
    // HTML with inline ($…$) and display ($$…$$) formulas.
    QString stem;
    // Image references: server paths, object-store URLs or image-proxy paths.
    QStringList stemImages;
    QStringList options;
    // The stem as one LaTeX formula, for typesetting.
    std::optional<QString> stemLatex;
    // Parallel to options; a blank entry means the option has no formula.
    QStringList optionsLatex;
    // The stem without tags, white space collapsed: what keyword search reads.
    QString plainStem;
};

} // namespace server
