/*
 * Compares element pointers, not contents, to decide whether new elements can go on top of the
 * finished image. This relies on a changed element arriving as a new pointer. m_rendered is the
 * record of what the image holds and is extended only after painting.
 */
#include "board_view/committed_layer.h"

#include "board_view/element_painter.h"

#include <QPainter>

#include <algorithm>

bool CommittedLayer::canAppend(std::span<const PaintContentPtr> elements, const QTransform &boardToView,
                               QSize pixelSize, qreal pixelRatio) const
{
    // The length test also guards the comparison below, which reads as many elements as were
    // rendered last time.
    if (m_image.isNull() || m_image.size() != pixelSize || m_image.devicePixelRatio() != pixelRatio
        || m_boardToView != boardToView || elements.size() < m_rendered.size())
        return false;
    return std::equal(m_rendered.begin(), m_rendered.end(), elements.begin());
}

bool CommittedLayer::sync(std::span<const PaintContentPtr> elements, const QTransform &boardToView, QSize viewSize,
                          qreal pixelRatio)
{
    const QSize pixelSize = viewSize * pixelRatio;
    const bool appendOnly = canAppend(elements, boardToView, pixelSize, pixelRatio);
    if (appendOnly) {
        paintElements(elements.subspan(m_rendered.size()));
    } else {
        if (m_image.size() != pixelSize)
            m_image = QImage(pixelSize, QImage::Format_ARGB32_Premultiplied);
        // With the ratio set, the painter scales to device pixels itself, so boardToView stays in
        // view units.
        m_image.setDevicePixelRatio(pixelRatio);
        m_image.fill(Qt::transparent);
        m_boardToView = boardToView;
        m_rendered.clear();
        paintElements(elements);
    }
    // With 3 rendered and 5 given, the last two are added; after a full render the list is empty
    // and takes all five.
    m_rendered.insert(m_rendered.end(), elements.begin() + m_rendered.size(), elements.end());
    return !appendOnly;
}

void CommittedLayer::paintElements(std::span<const PaintContentPtr> elements)
{
    if (elements.empty() || m_image.isNull())
        return;
    QPainter painter(&m_image);
    painter.setTransform(m_boardToView);
    for (const PaintContentPtr &element : elements) {
        if (element)
            paintElement(painter, *element);
    }
}
