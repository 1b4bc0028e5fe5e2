#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QuestionImageLoader;

// A question's stem followed by its images, top to bottom and start-aligned.
//
// The stem shows through questionTextView in the medium body style (14 px,
// on-surface colour): its formula when latex is present and not blank (no
// line limit then), else the stem with its own formulas typeset, cut to
// maxLines lines with an ellipsis when a limit is given. Each image reference
// is resolved to a URL and shown as a QuestionImage followed by 8 pixels;
// references that resolve to nothing are dropped, and the images are set 8
// pixels below the stem only when a stem is shown. compact selects the small image sizes.
//
// Images are fetched through loader when one is given (the views of one list
// share it), else through a loader of the view's own.
class QuestionContentView : public QWidget
{
    Q_OBJECT

public:
    QuestionContentView(const QString &stem, const std::optional<QString> &latex, const QStringList &images,
                        std::optional<int> maxLines, bool compact, QWidget *parent = nullptr,
                        QuestionImageLoader *loader = nullptr);
};
