#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

class QPDF;
class QPDFObjectHandle;

// The Unicode font of the corner texts on formatted sheets: a TrueType font the system has, found
// through fontconfig (DejaVu Sans, else what the system gives for it). Texts are written as the
// font's glyph numbers (two bytes each), and the font goes into the PDF as a subset of the glyphs
// used, with the map back to the characters that lets readers copy and search the texts.
class CornerFont
{
public:
    // Nothing when the system has no TrueType font for the family.
    static std::unique_ptr<CornerFont> load(const QString& family = QStringLiteral("DejaVu Sans"));
    // From the bytes of a font file; nothing when they are no TrueType font.
    static std::unique_ptr<CornerFont> fromData(QByteArray file);
    ~CornerFont();
    CornerFont(const CornerFont&) = delete;
    CornerFont& operator=(const CornerFont&) = delete;

    // The text as glyph numbers for a text-showing operator, each glyph kept for the subset. A
    // character the font lacks is shown as its question mark.
    QByteArray encode(const QString& text);
    // The advance of the text at a size of 1.
    double width(const QString& text) const;
    // Turns `font`, an indirect dictionary of `pdf`, into the font of the glyphs encoded so far,
    // and starts a new set of glyphs (for the next file that uses the font).
    void embedInto(QPDF& pdf, QPDFObjectHandle font);
    // The font's name in the PDF, without the subset's tag.
    QString postScriptName() const;

    // A TrueType font file holding only the glyphs given (and those they are built of) under
    // their own numbers; the others are empty. Nothing when the file cannot be read.
    static std::optional<QByteArray> subset(const QMap<QByteArray, QByteArray>& tables, const QList<uint>& glyphs);

private:
    struct Face;
    explicit CornerFont(std::unique_ptr<Face> face);
    uint glyphFor(char32_t character) const;

    std::unique_ptr<Face> m_face;
    QMap<uint, QString> m_used; // glyph → the characters it shows
};
