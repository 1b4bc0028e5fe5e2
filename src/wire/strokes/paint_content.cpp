/*
 * Picks out an element's paint at compile time per alternative: those without a paint member give
 * nullptr.
 */
#include "wire/strokes/paint_content.h"

const PaintStyle *paintOf(const PaintContent &content)
{
    return std::visit(
        [](const auto &element) -> const PaintStyle * {
            if constexpr (requires { element.paint; })
                return &element.paint;
            else
                return nullptr;
        },
        content);
}
