#pragma once

#include "wire/strokes/paint_content.h"

#include <QImage>
#include <QSize>
#include <QTransform>

#include <span>
#include <vector>

// The committed elements of a canvas rendered once into a transparent image
// in view pixels, so that a repaint only copies pixels. sync() keeps the image
// in step: when the elements rendered last time are still the first ones, in
// the same order, only the elements after them are painted on top; anything
// else (an element hidden or replaced, another transform, size or pixel
// ratio) renders every element again.
class CommittedLayer
{
public:
    // Returns true when every element was rendered again.
    bool sync(std::span<const PaintContentPtr> elements, const QTransform &boardToView, QSize viewSize,
              qreal pixelRatio);

    // Transparent where nothing is drawn (or where an eraser cleared).
    const QImage &image() const { return m_image; }

private:
    bool canAppend(std::span<const PaintContentPtr> elements, const QTransform &boardToView, QSize pixelSize,
                   qreal pixelRatio) const;
    void paintElements(std::span<const PaintContentPtr> elements);

    QImage m_image;
    QTransform m_boardToView;
    // What the image shows; held so that no element's address can be reused
    // by another while it is compared.
    std::vector<PaintContentPtr> m_rendered;
};
