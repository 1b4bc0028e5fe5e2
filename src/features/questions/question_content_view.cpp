/*
 * Lays out a stem and its images in one column. The stem goes through questionTextView, then the
 * image references are resolved to URLs, and each usable URL becomes a QuestionImage fed by the
 * shared or own loader. Everything happens in the constructor, so new content needs a new view.
 */
#include "features/questions/question_content_view.h"

#include "features/questions/question_image.h"
#include "features/questions/question_image_loader.h"
#include "formula_view/question_text_view.h"
#include "session/questions/question_image_url.h"
#include "session/questions/question_text.h"

#include <QVBoxLayout>

#include <limits>

namespace {

constexpr double kBodyMediumSize = 14;
constexpr int kImageGap = 8;

} // namespace

QuestionContentView::QuestionContentView(const QString &stem, const std::optional<QString> &latex,
                                         const QStringList &images, std::optional<int> maxLines, bool compact,
                                         QWidget *parent, QuestionImageLoader *loader)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const bool hasFormula = latex && !latex->trimmed().isEmpty();
    // The normalized stem only decides whether there is text to show; the stem itself is passed on
    // unchanged.
    if (hasFormula || !normalizeQuestionText(stem).isEmpty())
        layout->addWidget(questionTextView(stem, latex.value_or(QString()),
                                           QuestionTextStyle{kBodyMediumSize, std::nullopt}, this,
                                           maxLines.value_or(std::numeric_limits<int>::max())));

    QStringList urls;
    for (const QString &reference : images) {
        const QString url = resolveQuestionImageUrl(reference);
        if (!url.isEmpty())
            urls.append(url);
    }
    // Leaving here means that a question without usable images gets neither a gap nor a loader.
    if (urls.isEmpty())
        return;
    // This loader is a child of the view and goes with it; one passed in keeps its owner.
    if (!loader)
        loader = new QuestionImageLoader(this);
    if (layout->count() > 0)
        layout->addSpacing(kImageGap);
    for (const QString &url : urls) {
        layout->addWidget(new QuestionImage(url, compact, *loader, this));
        layout->addSpacing(kImageGap);
    }
}
