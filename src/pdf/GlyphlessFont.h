#pragma once

#include <QByteArray>

// A TrueType font of our own with two empty glyphs (the missing-glyph one and one that every
// character of the invisible text layer maps to), each 500 units wide on a 1000-unit em, ascent
// 800 and descent 200. It draws nothing in any mode, so the text it carries can be found and
// selected but never seen; being embedded, it needs no font on the reader's side.
namespace GlyphlessFont {

constexpr int unitsPerEm = 1000;
constexpr int advance = 500;
constexpr int ascent = 800;
constexpr int descent = -200;

// The font file, built once.
const QByteArray& trueTypeData();

} // namespace GlyphlessFont
