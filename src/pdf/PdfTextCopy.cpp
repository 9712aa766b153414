#include "pdf/PdfTextCopy.h"

#include "foundation/MuraLogger.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <cctype>
#include <set>

namespace {

// Direct objects nest only as deep as their writer made them; a hostile file is not followed further.
constexpr int kMaxDepth = 64;
// The last cross-reference offset stands in the file's last bytes.
constexpr qsizetype kTailLength = 2048;

// The profile streams named within `object`, without following references to other objects
// (every indirect object is looked at on its own).
void collectProfiles(QPDFObjectHandle object, std::set<QPDFObjGen>& profiles, int depth)
{
    if (depth > kMaxDepth)
        return;
    const auto addStream = [&](QPDFObjectHandle stream) {
        if (stream.isIndirect() && stream.isStream())
            profiles.insert(stream.getObjGen());
    };
    if (object.isArray()) {
        const int count = object.getArrayNItems();
        if (count == 2 && object.getArrayItem(0).isNameAndEquals("/ICCBased")) {
            addStream(object.getArrayItem(1));
            return;
        }
        for (int i = 0; i < count; ++i) {
            QPDFObjectHandle item = object.getArrayItem(i);
            if (!item.isIndirect())
                collectProfiles(item, profiles, depth + 1);
        }
        return;
    }
    if (!object.isDictionary() && !object.isStream())
        return;
    QPDFObjectHandle dictionary = object.isStream() ? object.getDict() : object;
    for (const std::string& key : dictionary.getKeys()) {
        QPDFObjectHandle value = dictionary.getKey(key);
        if (key == "/DestOutputProfile")
            addStream(value);
        else if (!value.isIndirect())
            collectProfiles(value, profiles, depth + 1);
    }
}

// The offset the file's last "startxref" gives, or nothing.
std::optional<qint64> lastCrossReference(const QByteArray& bytes)
{
    const qsizetype at = bytes.lastIndexOf("startxref");
    if (at < 0 || at < bytes.size() - kTailLength)
        return std::nullopt;
    qsizetype i = at + 9;
    while (i < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[i])))
        ++i;
    const qsizetype start = i;
    while (i < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[i])))
        ++i;
    bool ok = false;
    const qint64 offset = bytes.mid(start, i - start).toLongLong(&ok);
    if (!ok || offset <= 0 || offset >= at)
        return std::nullopt;
    return offset;
}

QByteArray unparsed(QPDFObjectHandle object)
{
    return QByteArray::fromStdString(object.unparse());
}

} // namespace

std::optional<QByteArray> PdfTextCopy::make(QPDF& pdf, const QByteArray& bytes)
{
    if (!bytes.startsWith("%PDF-"))
        return std::nullopt;
    try {
        // Objects written in plain text in an encrypted file would be read as encrypted; a
        // repaired file's offsets are not the ones an update could build on.
        if (pdf.isEncrypted() || pdf.anyWarnings())
            return std::nullopt;
        const std::optional<qint64> previous = lastCrossReference(bytes);
        if (!previous)
            return std::nullopt;
        std::set<QPDFObjGen> profiles;
        for (QPDFObjectHandle object : pdf.getAllObjects())
            collectProfiles(object, profiles, 0);
        if (profiles.empty() || pdf.anyWarnings())
            return std::nullopt;

        QPDFObjectHandle trailer = pdf.getTrailer();
        QPDFObjectHandle root = trailer.getKey("/Root");
        if (!root.isIndirect())
            return std::nullopt;
        long long size = trailer.getKey("/Size").isInteger() ? trailer.getKey("/Size").getIntValue() : 0;

        QByteArray out = bytes;
        if (!out.endsWith('\n') && !out.endsWith('\r'))
            out += '\n';
        QByteArray table = "xref\n";
        for (const QPDFObjGen& id : profiles) {
            QPDFObjectHandle dictionary = pdf.getObjectByObjGen(id).getDict().shallowCopy();
            // An empty profile: its data and everything that says how to decode it go.
            for (const char* key : {"/Length", "/Filter", "/DecodeParms", "/DL", "/F", "/FFilter", "/FDecodeParms"})
                dictionary.removeKey(key);
            dictionary.replaceKey("/Length", QPDFObjectHandle::newInteger(0));
            const QByteArray number = QByteArray::number(id.getObj());
            const QByteArray generation = QByteArray::number(id.getGen());
            table += number + " 1\n" + QByteArray::number(out.size()).rightJustified(10, '0') + ' '
                     + generation.rightJustified(5, '0') + " n\r\n";
            out += number + ' ' + generation + " obj\n" + unparsed(dictionary) + "\nstream\n\nendstream\nendobj\n";
            size = std::max<long long>(size, id.getObj() + 1);
        }
        const qsizetype tableOffset = out.size();
        out += table;
        out += "trailer\n<< /Size " + QByteArray::number(size) + " /Root " + unparsed(root);
        for (const char* key : {"/Info", "/ID"})
            if (trailer.hasKey(key))
                out += QByteArray(" ") + key + ' ' + unparsed(trailer.getKey(key));
        out += " /Prev " + QByteArray::number(*previous) + " >>\nstartxref\n" + QByteArray::number(tableOffset)
               + "\n%%EOF\n";
        return out;
    } catch (const std::exception& e) {
        MuraLogger::debug(QStringLiteral("#pdf the text is read from the file as it is: ")
                          + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}
