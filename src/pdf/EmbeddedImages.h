#pragma once

#include "foundation/Result.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <qpdf/QPDFObjectHandle.hh>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

// The images stored in a page's resources, read from the PDF structure without rendering the
// page: a scanned page usually carries one large image, and this recovers it at its own
// resolution. JPEG and JPEG 2000 streams come as their bytes (or as an image when their colour
// space is given); raw sample streams are rebuilt into images. Nothing here keeps state.

// One image XObject: the encoded bytes as stored, or the decoded image.
struct ExtractedImage
{
    std::variant<QByteArray, QImage> value;

    bool isData() const { return value.index() == 0; }
    const QByteArray& data() const { return std::get<0>(value); }
    const QImage& image() const { return std::get<1>(value); }
    // Pixels of the image; of encoded bytes, as their header states (0 when it cannot be read).
    qint64 pixelArea() const;
};

struct PDFReadError
{
    enum Kind {
        couldNotOpenPage,
        couldNotGetPageReference,
        couldNotOpenPageDictionary,
        couldNotReadResources,
        cannotCopyData
    };
    Kind kind;
    int pageNumber = 0; // for couldNotOpenPage

    bool operator==(const PDFReadError&) const = default;
};

struct RawDecodingError
{
    enum Kind {
        noColorSpace,
        unkownColorSpace,
        cannotConstructImage,
        cannotReadSize,
        cannotReadBitsPerComponent,
        corruptColorSpace,
        noLookupTable,
    };
    Kind kind;
    std::optional<QStringList> filters; // for noColorSpace
    QString name;                       // for unkownColorSpace

    bool operator==(const RawDecodingError&) const = default;
};

// Error values in logs: the case name with its payload, "noColorSpace([\"FlateDecode\"])".
QString describe(const PDFReadError& error);
QString describe(const RawDecodingError& error);

using ImageReadError = std::variant<PDFReadError, RawDecodingError>;
QString describe(const ImageReadError& error);

// A colour space as far as rebuilding samples needs it.
struct PdfColorSpace
{
    enum Family { deviceGray, deviceRGB, deviceCMYK, indexed, iccBased };
    Family family = deviceGray;
    int components = 1;                  // per sample of the image
    std::shared_ptr<PdfColorSpace> base; // Indexed: the base space; ICCBased: the alternate, if any
    int hival = 0;                       // Indexed
    QByteArray lookup;                   // Indexed: (hival + 1) x base components bytes
};

// Called with each image and the name of its XObject.
using ImageHandler = std::function<void(const ExtractedImage&, const QString&)>;

// The largest image rebuilt from samples, in pixels; larger ones are refused as
// cannotConstructImage, so that a small stream claiming a huge size cannot exhaust memory.
constexpr qint64 maxRawImagePixels = 100'000'000;

// Walks the image XObjects of a page dictionary (not those nested in forms), in the order of its
// XObject dictionary. Errors of one image are logged ("Error " + error) and the walk goes on.
Result<void, PDFReadError> extractImages(QPDFObjectHandle page, const ImageHandler& handler);
// Nothing when the object is not an image XObject.
Result<std::optional<ExtractedImage>, ImageReadError> decodeXObjectImage(QPDFObjectHandle object);
// Rebuilds the decoded samples of a stream into an image.
Result<QImage, RawDecodingError> rawImage(const QByteArray& data, QPDFObjectHandle dictionary);
Result<PdfColorSpace, RawDecodingError> colorSpace(QPDFObjectHandle object);
// A name gives one entry, an array its names; anything else nothing.
std::optional<QStringList> names(QPDFObjectHandle dictionary, const char* key);

class Image;
// The image callers get for an extracted one: a decoded image at 0.24 points per pixel (300 per
// inch, each side truncated), encoded bytes decoded; nothing when the bytes do not decode.
std::optional<Image> imageFromExtracted(const ExtractedImage& extracted);
