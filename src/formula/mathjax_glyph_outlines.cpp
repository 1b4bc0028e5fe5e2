#include "formula/mathjax_glyph_outlines.h"

#include "formula/mathjax_glyph_paths.h"
#include "formula/svg_path_data.h"

#include <algorithm>
#include <optional>
#include <tuple>

namespace {

// The path data of the glyph an id names ("MJX-" variant "-" code point in
// hex); nothing when no glyph has the id.
std::optional<std::string_view> pathDataOf(QStringView id)
{
    const QLatin1String prefix("MJX-");
    const qsizetype dash = id.lastIndexOf(u'-');
    if (!id.startsWith(prefix) || dash <= prefix.size())
        return std::nullopt;
    bool isCode = false;
    const uint code = id.sliced(dash + 1).toUInt(&isCode, 16);
    if (!isCode)
        return std::nullopt;
    const QByteArray variantId = id.sliced(prefix.size(), dash - prefix.size()).toLatin1();

    const MathJaxGlyphTable &table = mathJaxGlyphTable();
    const auto variant = std::find(table.variants.begin(), table.variants.end(),
                                   std::string_view(variantId.constData(), std::size_t(variantId.size())));
    if (variant == table.variants.end())
        return std::nullopt;
    const MathJaxGlyph wanted{code, std::uint16_t(variant - table.variants.begin()), 0};
    const auto byVariantAndCode = [](const MathJaxGlyph &a, const MathJaxGlyph &b) {
        return std::tie(a.variant, a.code) < std::tie(b.variant, b.code);
    };
    const auto found = std::lower_bound(table.glyphs.begin(), table.glyphs.end(), wanted, byVariantAndCode);
    if (found == table.glyphs.end() || byVariantAndCode(wanted, *found))
        return std::nullopt;
    const MathJaxGlyphPathSpan &span = table.paths[found->path];
    return table.pathText.substr(span.offset, span.length);
}

} // namespace

QPainterPath MathJaxGlyphOutlines::outline(QStringView id)
{
    const QString key = id.toString();
    if (const auto kept = m_outlines.constFind(key); kept != m_outlines.constEnd())
        return *kept;
    const std::optional<std::string_view> pathData = pathDataOf(id);
    if (!pathData)
        return {};
    const QString text = QString::fromLatin1(pathData->data(), qsizetype(pathData->size()));
    return *m_outlines.insert(key, parseSvgPathData(text));
}
