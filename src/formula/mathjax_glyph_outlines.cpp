/*
 * Splits an id into variant and code point, then binary searches the glyph table for that pair to
 * get an index into the table's paths. The same index is the cache key, so a hit skips parsing,
 * while a miss cuts the outline's text out of the shared string and parses it. An id that does not
 * resolve gives an empty path and leaves the cache untouched.
 */
#include "formula/mathjax_glyph_outlines.h"

#include "formula/mathjax_glyph_paths.h"
#include "formula/svg_path_data.h"

#include <algorithm>
#include <optional>
#include <tuple>

namespace {

// The outline of the glyph an id names ("MJX-" variant "-" code point in hex),
// as its index in the table's paths; nothing when no glyph has the id.
std::optional<std::uint16_t> pathIndexOf(QStringView id)
{
    const QLatin1String prefix("MJX-");
    // The split is at the last dash because a variant may contain dashes itself: "MJX-TEX-N-221A"
    // splits at index 9 into "TEX-N" and 0x221A.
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
    // lower_bound gives the first glyph not less than the wanted one, so if wanted still sorts
    // before it, the table lacks the pair.
    if (found == table.glyphs.end() || byVariantAndCode(wanted, *found))
        return std::nullopt;
    return found->path;
}

} // namespace

QPainterPath MathJaxGlyphOutlines::outline(QStringView id)
{
    const std::optional<std::uint16_t> index = pathIndexOf(id);
    if (!index)
        return {};
    if (const auto kept = m_outlines.constFind(*index); kept != m_outlines.constEnd())
        return *kept;
    const MathJaxGlyphTable &table = mathJaxGlyphTable();
    const MathJaxGlyphPathSpan &span = table.paths[*index];
    const QString pathData = QString::fromLatin1(table.pathText.data() + span.offset, qsizetype(span.length));
    return *m_outlines.insert(*index, parseSvgPathData(pathData));
}
