#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// MathJax's TeX font glyphs, each under the font variant and character the
// typesetter module's SVG names it by in its defs ("MJX-TEX-N-221A": variant
// TEX-N, U+221A), with its outline as SVG path data.
//
// The typesetter module carries no outlines (they were most of its size), only
// the glyphs' metrics; this table is generated with the module from the same
// pinned MathJax (src/formula/mathjax/bundle.mjs). It holds offsets, not
// pointers, so that loading the program relocates nothing in it: its pages are
// read in only for the glyphs drawn.

struct MathJaxGlyph
{
    std::uint32_t code; // the character's code point
    std::uint16_t variant; // index into MathJaxGlyphTable::variants
    std::uint16_t path; // index into MathJaxGlyphTable::paths
};

struct MathJaxGlyphPathSpan
{
    std::uint32_t offset;
    std::uint32_t length;
};

struct MathJaxGlyphTable
{
    std::span<const std::string_view> variants; // the variants' ids ("TEX-N")
    std::span<const MathJaxGlyph> glyphs; // sorted by variant, then code
    std::span<const MathJaxGlyphPathSpan> paths; // where each outline is in pathText
    std::string_view pathText;
};

const MathJaxGlyphTable &mathJaxGlyphTable();
