#include "pdf/EmbeddedImages.h"

#include "foundation/MuraLogger.h"
#include "pdf/Image.h"
#include "pdf/JpegHeader.h"

#include <qpdf/Pipeline.hh>

#include <array>
#include <cmath>

namespace {

// Colour spaces refer to colour spaces; a file may make them refer to themselves.
constexpr int maxColorSpaceDepth = 4;
// Streams the walker reads whole that are not samples (lookup tables, ICC profiles).
constexpr size_t maxSmallStream = 16 * 1024 * 1024;

struct TooLong : std::runtime_error
{
    TooLong() : std::runtime_error("stream longer than expected") {}
};

// Collects decoded stream bytes up to a limit, and stops the decoding when a stream runs far
// beyond it, so that a small compressed stream cannot expand into all of memory.
class BoundedPipeline : public Pipeline
{
public:
    BoundedPipeline(size_t keep, size_t stop) : Pipeline("bounded", nullptr), m_keep(keep), m_stop(stop) {}
    void write(unsigned char const* data, size_t len) override
    {
        m_seen += len;
        if (static_cast<size_t>(m_bytes.size()) < m_keep)
            m_bytes.append(reinterpret_cast<const char*>(data),
                           static_cast<qsizetype>(std::min(len, m_keep - static_cast<size_t>(m_bytes.size()))));
        if (m_seen > m_stop)
            throw TooLong();
    }
    void finish() override {}
    QByteArray bytes() const { return m_bytes; }

private:
    size_t m_keep;
    size_t m_stop;
    size_t m_seen = 0;
    QByteArray m_bytes;
};

// The stream's data with its general filters applied, at most `keep` bytes of it; nothing when
// qpdf cannot decode it or it runs beyond `stop`.
std::optional<QByteArray> decodedData(QPDFObjectHandle stream, size_t keep, size_t stop)
{
    try {
        BoundedPipeline pipe(keep, stop);
        const bool filtered = stream.pipeStreamData(&pipe, 0, qpdf_dl_specialized, true, false);
        if (!filtered)
            return std::nullopt;
        return pipe.bytes();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QString nameText(QPDFObjectHandle name)
{
    const std::string text = name.getName();
    return QString::fromStdString(text.size() > 1 ? text.substr(1) : std::string());
}

std::optional<qint64> integerAt(QPDFObjectHandle dictionary, const char* key)
{
    QPDFObjectHandle value = dictionary.getKey(key);
    if (!value.isInteger())
        return std::nullopt;
    return value.getIntValue();
}

Result<PdfColorSpace, RawDecodingError> colorSpaceAt(QPDFObjectHandle object, int depth);

RawDecodingError corrupt()
{
    return RawDecodingError{RawDecodingError::corruptColorSpace, std::nullopt, {}};
}

Result<PdfColorSpace, RawDecodingError> indexedSpace(QPDFObjectHandle array, int depth)
{
    if (array.getArrayNItems() < 2)
        return Failure{corrupt()};
    auto base = colorSpaceAt(array.getArrayItem(1), depth + 1);
    if (!base)
        return Failure{base.error()};
    if (base->family == PdfColorSpace::indexed)
        return Failure{corrupt()};
    QPDFObjectHandle hival = array.getArrayNItems() > 2 ? array.getArrayItem(2) : QPDFObjectHandle::newNull();
    if (!hival.isInteger() || hival.getIntValue() > 255 || hival.getIntValue() < 0)
        return Failure{corrupt()};
    QPDFObjectHandle table = array.getArrayNItems() > 3 ? array.getArrayItem(3) : QPDFObjectHandle::newNull();
    const size_t needed = static_cast<size_t>(hival.getIntValue() + 1) * static_cast<size_t>(base->components);
    QByteArray lookup;
    if (table.isString()) {
        lookup = QByteArray::fromStdString(table.getStringValue());
    } else if (table.isStream()) {
        const std::optional<QByteArray> data = decodedData(table, needed, maxSmallStream);
        if (!data)
            return Failure{corrupt()};
        lookup = *data;
    } else {
        return Failure{RawDecodingError{RawDecodingError::noLookupTable, std::nullopt, {}}};
    }
    // A table shorter than the palette it declares would be read beyond its end.
    if (lookup.isEmpty() || static_cast<size_t>(lookup.size()) < needed)
        return Failure{corrupt()};
    PdfColorSpace space;
    space.family = PdfColorSpace::indexed;
    space.components = 1;
    space.base = std::make_shared<PdfColorSpace>(std::move(base).value());
    space.hival = static_cast<int>(hival.getIntValue());
    space.lookup = lookup.left(static_cast<qsizetype>(needed));
    return space;
}

Result<PdfColorSpace, RawDecodingError> iccSpace(QPDFObjectHandle array, int depth)
{
    QPDFObjectHandle stream = array.getArrayNItems() > 1 ? array.getArrayItem(1) : QPDFObjectHandle::newNull();
    if (!stream.isStream())
        return Failure{corrupt()};
    QPDFObjectHandle dict = stream.getDict();
    const std::optional<qint64> n = integerAt(dict, "/N");
    if (!n || (*n != 1 && *n != 3 && *n != 4))
        return Failure{corrupt()};
    const std::optional<QByteArray> profile = decodedData(stream, maxSmallStream, maxSmallStream);
    if (!profile || profile->isEmpty())
        return Failure{corrupt()};
    PdfColorSpace space;
    space.family = PdfColorSpace::iccBased;
    space.components = static_cast<int>(*n);
    if (dict.hasKey("/Alternate")) {
        auto alternate = colorSpaceAt(dict.getKey("/Alternate"), depth + 1);
        if (!alternate)
            return Failure{alternate.error()};
        if (alternate->components != space.components)
            return Failure{corrupt()};
        space.base = std::make_shared<PdfColorSpace>(std::move(alternate).value());
    }
    return space;
}

Result<PdfColorSpace, RawDecodingError> colorSpaceAt(QPDFObjectHandle object, int depth)
{
    if (depth > maxColorSpaceDepth)
        return Failure{corrupt()};
    try {
        if (object.isName()) {
            const std::string name = object.getName();
            PdfColorSpace space;
            if (name == "/DeviceGray") {
                space.family = PdfColorSpace::deviceGray;
                space.components = 1;
            } else if (name == "/DeviceRGB") {
                space.family = PdfColorSpace::deviceRGB;
                space.components = 3;
            } else if (name == "/DeviceCMYK") {
                space.family = PdfColorSpace::deviceCMYK;
                space.components = 4;
            } else {
                return Failure{RawDecodingError{RawDecodingError::unkownColorSpace, std::nullopt, nameText(object)}};
            }
            return space;
        }
        if (object.isArray() && object.getArrayNItems() > 0 && object.getArrayItem(0).isName()) {
            QPDFObjectHandle first = object.getArrayItem(0);
            const std::string family = first.getName();
            if (family == "/Indexed")
                return indexedSpace(object, depth);
            if (family == "/ICCBased")
                return iccSpace(object, depth);
            if (family == "/Lab")
                return Failure{corrupt()};
            return Failure{RawDecodingError{RawDecodingError::unkownColorSpace, std::nullopt, nameText(first)}};
        }
    } catch (const std::exception&) {
        // A damaged object inside the colour space.
    }
    return Failure{corrupt()};
}

// Turns the samples of one row into colours. Sample values are read with `bpc` bits, mapped
// through the decode array and brought to the colour space's components.
class SampleReader
{
public:
    SampleReader(const PdfColorSpace& space, int bpc, const std::optional<std::vector<double>>& decode)
        : m_space(space), m_bpc(bpc), m_max((1u << bpc) - 1)
    {
        const int n = space.components;
        for (int c = 0; c < n; ++c) {
            double dmin = 0;
            double dmax = space.family == PdfColorSpace::indexed ? m_max : 1.0;
            if (decode && decode->size() >= static_cast<size_t>(2 * n)) {
                dmin = (*decode)[static_cast<size_t>(2 * c)];
                dmax = (*decode)[static_cast<size_t>(2 * c + 1)];
            }
            m_dmin[static_cast<size_t>(c)] = dmin;
            m_dscale[static_cast<size_t>(c)] = (dmax - dmin) / m_max;
        }
        m_identity = !decode && bpc == 8;
    }

    void row(const uchar* in, int width, QRgb* out) const
    {
        const int n = m_space.components;
        std::array<double, 4> v{};
        qint64 bit = 0;
        for (int x = 0; x < width; ++x) {
            if (m_identity && m_space.family != PdfColorSpace::indexed) {
                const uchar* p = in + static_cast<ptrdiff_t>(x) * n;
                out[x] = colour(m_space, p, 255.0);
                continue;
            }
            for (int c = 0; c < n; ++c) {
                const quint32 s = sample(in, bit);
                bit += m_bpc;
                v[static_cast<size_t>(c)] = m_dmin[static_cast<size_t>(c)] + s * m_dscale[static_cast<size_t>(c)];
            }
            out[x] = decoded(v);
        }
    }

private:
    quint32 sample(const uchar* in, qint64 bit) const
    {
        if (m_bpc == 8)
            return in[bit >> 3];
        if (m_bpc == 16)
            return (quint32(in[bit >> 3]) << 8) | in[(bit >> 3) + 1];
        const int shift = 8 - m_bpc - static_cast<int>(bit & 7);
        return (in[bit >> 3] >> shift) & m_max;
    }

    static int clamp255(double value) { return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0)); }

    // Components of a non-indexed space, each scaled to 0..1 by `scale`.
    static QRgb colour(const PdfColorSpace& space, const uchar* p, double scale)
    {
        std::array<double, 4> v{};
        for (int c = 0; c < space.components && c < 4; ++c)
            v[static_cast<size_t>(c)] = p[c] / scale;
        return colourOf(space, v);
    }

    static QRgb colourOf(const PdfColorSpace& space, const std::array<double, 4>& v)
    {
        switch (space.components) {
        case 1: {
            const int g = clamp255(v[0]);
            return qRgb(g, g, g);
        }
        case 3: return qRgb(clamp255(v[0]), clamp255(v[1]), clamp255(v[2]));
        default: {
            // A plain conversion without a profile; good enough to see and to recognise.
            const double k = 1.0 - v[3];
            return qRgb(clamp255((1.0 - v[0]) * k), clamp255((1.0 - v[1]) * k), clamp255((1.0 - v[2]) * k));
        }
        }
    }

    QRgb decoded(const std::array<double, 4>& v) const
    {
        if (m_space.family != PdfColorSpace::indexed)
            return colourOf(m_space, v);
        const int index = std::clamp(static_cast<int>(std::lround(v[0])), 0, m_space.hival);
        const PdfColorSpace& base = *m_space.base;
        const auto* entry = reinterpret_cast<const uchar*>(m_space.lookup.constData())
                            + static_cast<ptrdiff_t>(index) * base.components;
        return colour(base, entry, 255.0);
    }

    const PdfColorSpace& m_space;
    int m_bpc;
    quint32 m_max;
    std::array<double, 4> m_dmin{};
    std::array<double, 4> m_dscale{};
    bool m_identity = false;
};

std::optional<std::vector<double>> decodeArray(QPDFObjectHandle dictionary)
{
    QPDFObjectHandle array = dictionary.getKey("/Decode");
    if (!array.isArray())
        return std::nullopt;
    std::vector<double> values;
    for (QPDFObjectHandle item : array.aitems()) {
        if (item.isReal())
            values.push_back(item.getNumericValue());
        else if (item.isInteger())
            values.push_back(static_cast<double>(item.getIntValue()));
        else
            values.push_back(0);
    }
    return values;
}

struct RawLayout
{
    PdfColorSpace space;
    int width = 0;
    int height = 0;
    int bpc = 0;
    qint64 bytesPerRow = 0;
};

// Everything about a raw image that its dictionary says, checked before any sample is decoded.
Result<RawLayout, RawDecodingError> rawLayout(QPDFObjectHandle dictionary)
{
    if (!dictionary.hasKey("/ColorSpace") || dictionary.getKey("/ColorSpace").isNull())
        return Failure{RawDecodingError{RawDecodingError::noColorSpace, names(dictionary, "/Filter"), {}}};
    auto space = colorSpace(dictionary.getKey("/ColorSpace"));
    if (!space)
        return Failure{space.error()};
    const std::optional<qint64> width = integerAt(dictionary, "/Width");
    const std::optional<qint64> height = integerAt(dictionary, "/Height");
    if (!width || !height)
        return Failure{RawDecodingError{RawDecodingError::cannotReadSize, std::nullopt, {}}};
    const std::optional<qint64> bpc = integerAt(dictionary, "/BitsPerComponent");
    if (!bpc)
        return Failure{RawDecodingError{RawDecodingError::cannotReadBitsPerComponent, std::nullopt, {}}};
    const RawDecodingError cannot{RawDecodingError::cannotConstructImage, std::nullopt, {}};
    if (*width <= 0 || *height <= 0 || *width > maxRawImagePixels || *height > maxRawImagePixels
        || *width * *height > maxRawImagePixels)
        return Failure{cannot};
    const bool indexed = space->family == PdfColorSpace::indexed;
    if (!(*bpc == 1 || *bpc == 2 || *bpc == 4 || *bpc == 8 || (*bpc == 16 && !indexed)))
        return Failure{cannot};
    RawLayout layout;
    layout.width = static_cast<int>(*width);
    layout.height = static_cast<int>(*height);
    layout.bpc = static_cast<int>(*bpc);
    layout.bytesPerRow = (*width * *bpc * space->components + 7) / 8;
    layout.space = std::move(space).value();
    return layout;
}

} // namespace

qint64 ExtractedImage::pixelArea() const
{
    if (!isData())
        return qint64(image().width()) * image().height();
    std::optional<JpegHeader> header = readJpegHeader(data());
    if (!header)
        header = readJpeg2000Header(data());
    return header ? qint64(header->width) * header->height : 0;
}

QString describe(const PDFReadError& error)
{
    switch (error.kind) {
    case PDFReadError::couldNotOpenPage: return QStringLiteral("couldNotOpenPage(%1)").arg(error.pageNumber);
    case PDFReadError::couldNotGetPageReference: return QStringLiteral("couldNotGetPageReference");
    case PDFReadError::couldNotOpenPageDictionary: return QStringLiteral("couldNotOpenPageDictionary");
    case PDFReadError::couldNotReadResources: return QStringLiteral("couldNotReadResources");
    case PDFReadError::cannotCopyData: return QStringLiteral("cannotCopyData");
    }
    return {};
}

QString describe(const RawDecodingError& error)
{
    switch (error.kind) {
    case RawDecodingError::noColorSpace: {
        if (!error.filters)
            return QStringLiteral("noColorSpace(nil)");
        QStringList quoted;
        for (const QString& f : *error.filters)
            quoted.append(QLatin1Char('"') + f + QLatin1Char('"'));
        return QStringLiteral("noColorSpace([") + quoted.join(QStringLiteral(", ")) + QStringLiteral("])");
    }
    case RawDecodingError::unkownColorSpace: return QStringLiteral("unkownColorSpace(\"%1\")").arg(error.name);
    case RawDecodingError::cannotConstructImage: return QStringLiteral("cannotConstructImage");
    case RawDecodingError::cannotReadSize: return QStringLiteral("cannotReadSize");
    case RawDecodingError::cannotReadBitsPerComponent: return QStringLiteral("cannotReadBitsPerComponent");
    case RawDecodingError::corruptColorSpace: return QStringLiteral("corruptColorSpace");
    case RawDecodingError::noLookupTable: return QStringLiteral("noLookupTable");
    }
    return {};
}

QString describe(const ImageReadError& error)
{
    return std::visit([](const auto& e) { return describe(e); }, error);
}

std::optional<QStringList> names(QPDFObjectHandle dictionary, const char* key)
{
    try {
        QPDFObjectHandle value = dictionary.getKey(key);
        if (value.isName())
            return QStringList{nameText(value)};
        if (value.isArray()) {
            QStringList list;
            for (QPDFObjectHandle item : value.aitems())
                if (item.isName())
                    list.append(nameText(item));
            return list;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

Result<PdfColorSpace, RawDecodingError> colorSpace(QPDFObjectHandle object)
{
    return colorSpaceAt(object, 0);
}

Result<QImage, RawDecodingError> rawImage(const QByteArray& data, QPDFObjectHandle dictionary)
{
    try {
        auto layout = rawLayout(dictionary);
        if (!layout)
            return Failure{layout.error()};
        const RawLayout& l = *layout;
        // A stream shorter than its rows would be read beyond its end.
        if (data.size() < l.bytesPerRow * l.height)
            return Failure{RawDecodingError{RawDecodingError::cannotConstructImage, std::nullopt, {}}};
        QImage image(l.width, l.height, QImage::Format_RGB32);
        if (image.isNull())
            return Failure{RawDecodingError{RawDecodingError::cannotConstructImage, std::nullopt, {}}};
        const SampleReader reader(l.space, l.bpc, decodeArray(dictionary));
        const auto* samples = reinterpret_cast<const uchar*>(data.constData());
        for (int y = 0; y < l.height; ++y)
            reader.row(samples + static_cast<ptrdiff_t>(y) * l.bytesPerRow, l.width,
                       reinterpret_cast<QRgb*>(image.scanLine(y)));
        return image;
    } catch (const std::exception&) {
        return Failure{RawDecodingError{RawDecodingError::cannotConstructImage, std::nullopt, {}}};
    }
}

Result<std::optional<ExtractedImage>, ImageReadError> decodeXObjectImage(QPDFObjectHandle object)
{
    using Answer = Result<std::optional<ExtractedImage>, ImageReadError>;
    try {
        if (!object.isStream())
            return Answer(std::optional<ExtractedImage>());
        QPDFObjectHandle dict = object.getDict();
        QPDFObjectHandle subtype = dict.getKey("/Subtype");
        if (!subtype.isName() || subtype.getName() != "/Image")
            return Answer(std::optional<ExtractedImage>());

        const QStringList filters = names(dict, "/Filter").value_or(QStringList());
        const bool encoded =
            !filters.isEmpty()
            && (filters.last() == QLatin1String("DCTDecode") || filters.last() == QLatin1String("JPXDecode"));
        if (encoded) {
            std::optional<QByteArray> bytes;
            if (filters.size() == 1) {
                try {
                    std::shared_ptr<Buffer> raw = object.getRawStreamData();
                    bytes = QByteArray(reinterpret_cast<const char*>(raw->getBuffer()),
                                       static_cast<qsizetype>(raw->getSize()));
                } catch (const std::exception&) {
                }
            }
            if (!bytes || bytes->isEmpty())
                return Failure{ImageReadError(PDFReadError{PDFReadError::cannotCopyData})};
            if (dict.hasKey("/ColorSpace") && colorSpace(dict.getKey("/ColorSpace"))) {
                if (std::optional<Image> decoded = Image::decode(*bytes))
                    return Answer(std::optional<ExtractedImage>(ExtractedImage{decoded->pixels()}));
            }
            return Answer(std::optional<ExtractedImage>(ExtractedImage{*bytes}));
        }

        auto layout = rawLayout(dict);
        if (!layout)
            return Failure{ImageReadError(layout.error())};
        const size_t needed = static_cast<size_t>(layout->bytesPerRow) * static_cast<size_t>(layout->height);
        const std::optional<QByteArray> samples = decodedData(object, needed, needed + needed / 2 + 65536);
        if (!samples)
            return Failure{ImageReadError(PDFReadError{PDFReadError::cannotCopyData})};
        auto image = rawImage(*samples, dict);
        if (!image)
            return Failure{ImageReadError(image.error())};
        return Answer(std::optional<ExtractedImage>(ExtractedImage{std::move(image).value()}));
    } catch (const std::exception&) {
        return Failure{ImageReadError(PDFReadError{PDFReadError::cannotCopyData})};
    }
}

Result<void, PDFReadError> extractImages(QPDFObjectHandle page, const ImageHandler& handler)
{
    QPDFObjectHandle xobjects;
    try {
        if (!page.isDictionary())
            return Failure{PDFReadError{PDFReadError::couldNotOpenPageDictionary}};
        QPDFObjectHandle resources = page.getKey("/Resources");
        if (!resources.isDictionary())
            return Failure{PDFReadError{PDFReadError::couldNotReadResources}};
        xobjects = resources.getKey("/XObject");
        if (!xobjects.isDictionary())
            return {};
    } catch (const std::exception&) {
        return Failure{PDFReadError{PDFReadError::couldNotOpenPageDictionary}};
    }
    for (auto [key, object] : xobjects.ditems()) {
        auto decoded = decodeXObjectImage(object);
        if (!decoded) {
            MuraLogger::warning(QStringLiteral("Error ") + describe(decoded.error()));
            continue;
        }
        if (*decoded)
            handler(**decoded, QString::fromStdString(key.substr(1)));
    }
    return {};
}

std::optional<Image> imageFromExtracted(const ExtractedImage& extracted)
{
    if (extracted.isData())
        return Image::decode(extracted.data());
    const QImage& pixels = extracted.image();
    const QSizeF size(std::trunc(pixels.width() * 0.24), std::trunc(pixels.height() * 0.24));
    return Image(pixels, size);
}
