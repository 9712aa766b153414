/*
 * Looks for files attached to a PDF, decodes the one that fits an electronic invoice best, and
 * wraps such a file into a small PDF of its own. Both readers parse through PdfPageTree::process,
 * so a page tree nested too deeply counts as unreadable, and both look first in the embedded-files
 * name tree and then in the catalogue's /AF array. The writer puts its attachment in both of these
 * places, so what it makes can be read back by the readers. Each call builds its own QPDF, and
 * standard exceptions end as false, nothing or an empty array.
 */
#include "pdf/PdfAttachments.h"

#include "pdf/PdfPageTree.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

bool pdfHasEmbeddedFiles(const QByteArray& data)
{
    if (data.isEmpty())
        return false;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        // The bytes outlive the parser here: it reads them in place.
        PdfPageTree::process(pdf, data);
        // A name tree or list left behind empty, as tools that strip attachments leave them, holds none.
        if (!QPDFEmbeddedFileDocumentHelper(pdf).getEmbeddedFiles().empty())
            return true;
        // Associated files count only as file entries that still hold a file.
        QPDFObjectHandle associated = pdf.getRoot().getKey("/AF");
        // A key that is missing comes back as a null object, which is no array either.
        if (!associated.isArray())
            return false;
        for (int at = 0; at < associated.getArrayNItems(); ++at) {
            QPDFObjectHandle entry = associated.getArrayItem(at);
            if (entry.isDictionary() && entry.getKey("/EF").isDictionary())
                return true;
        }
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// Keeps what a stream decodes to, up to a cap; beyond it the decoding is stopped.
class CappedBytes : public Pipeline
{
public:
    // There is no next pipeline: the decoded bytes end here, so finish has nothing to pass on.
    explicit CappedBytes(size_t cap) : Pipeline("capped", nullptr), m_cap(cap) {}
    void write(unsigned char const* data, size_t length) override
    {
        // Subtracting cannot wrap, because the bytes held never exceed the cap, while adding the
        // length to the size could. With a cap of 10 and 8 bytes held, a write of 2 passes and one
        // of 3 throws, and no part of the attachment is returned.
        if (length > m_cap - m_bytes.size())
            throw std::length_error("the attachment is larger than allowed");
        m_bytes.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
    }
    void finish() override {}
    QByteArray& bytes() { return m_bytes; }

private:
    size_t m_cap;
    QByteArray m_bytes;
};

// The handle belongs to the QPDF it was read from, so a candidate is of use only while that object
// lives.
struct Candidate
{
    QString name;
    QPDFObjectHandle fileSpec;
    bool associated = false;
};

QString fileNameOf(QPDFObjectHandle fileSpec)
{
    return QString::fromStdString(QPDFFileSpecObjectHelper(fileSpec).getFilename());
}

} // namespace

std::optional<InvoiceAttachment> pdfInvoiceAttachment(const QByteArray& data, qsizetype maxBytes)
{
    if (data.isEmpty() || maxBytes < 0)
        return std::nullopt;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        PdfPageTree::process(pdf, data);
        std::vector<Candidate> candidates;
        for (const auto& [key, fileSpec] : QPDFEmbeddedFileDocumentHelper(pdf).getEmbeddedFiles()) {
            QString name = fileNameOf(fileSpec->getObjectHandle());
            // The name in the file specification goes first; the key of the name tree stands in
            // only when that name is empty.
            candidates.push_back(
                {name.isEmpty() ? QString::fromStdString(key) : name, fileSpec->getObjectHandle(), false});
        }
        // A file named in both places becomes two candidates. The second carries the associated
        // flag, which the name tree's entry alone would not have.
        QPDFObjectHandle associated = pdf.getRoot().getKey("/AF");
        for (int at = 0; associated.isArray() && at < associated.getArrayNItems(); ++at)
            if (QPDFObjectHandle entry = associated.getArrayItem(at); entry.isDictionary())
                candidates.push_back({fileNameOf(entry), entry, true});

        static const QStringList kInvoiceNames{QStringLiteral("factur-x.xml"), QStringLiteral("zugferd-invoice.xml"),
                                               QStringLiteral("xrechnung.xml")};
        const auto isXml = [](const Candidate& c) { return c.name.endsWith(u".xml", Qt::CaseInsensitive); };
        // Points into the candidates, so that vector must not grow from here on.
        const Candidate* chosen = nullptr;
        // Each test goes over all candidates before the next, weaker one is tried, and the first
        // match stays. With "notes.xml" in the name tree and "data.xml" in /AF, no fixed name
        // matches and the second test picks "data.xml", although "notes.xml" stands earlier.
        for (const auto& test : std::initializer_list<std::function<bool(const Candidate&)>>{
                 [](const Candidate& c) { return kInvoiceNames.contains(c.name.toLower()); },
                 [&](const Candidate& c) { return c.associated && isXml(c); }, isXml}) {
            for (const Candidate& c : candidates)
                if (!chosen && test(c))
                    chosen = &c;
        }
        if (!chosen)
            return std::nullopt;
        QPDFObjectHandle stream = QPDFFileSpecObjectHelper(chosen->fileSpec).getEmbeddedFileStream();
        if (!stream.isStream())
            return std::nullopt;
        CappedBytes bytes(static_cast<size_t>(maxBytes));
        bool filtered = false;
        // The flag stays false when qpdf cannot decode the stream's filters; the bytes would then
        // still be encoded, so they are not returned as the file.
        if (!stream.pipeStreamData(&bytes, &filtered, 0, qpdf_dl_all, true) || !filtered)
            return std::nullopt;
        return InvoiceAttachment{chosen->name, std::move(bytes.bytes())};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QByteArray pdfHoldingOnly(const InvoiceAttachment& attachment)
{
    try {
        QPDF pdf;
        pdf.emptyPDF();
        QPDFObjectHandle file =
            QPDFObjectHandle::newStream(&pdf, std::string(attachment.bytes.constData(), attachment.bytes.size()));
        file.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/EmbeddedFile"));
        const QPDFObjectHandle name = QPDFObjectHandle::newUnicodeString(attachment.name.toStdString());
        // Indirect, because the name tree and /AF both refer to it: one object is written and
        // shared instead of a copy in each place.
        QPDFObjectHandle fileSpec = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        fileSpec.replaceKey("/Type", QPDFObjectHandle::newName("/Filespec"));
        fileSpec.replaceKey("/F", name);
        fileSpec.replaceKey("/UF", name);
        fileSpec.replaceKey("/AFRelationship", QPDFObjectHandle::newName("/Alternative"));
        QPDFObjectHandle streams = QPDFObjectHandle::newDictionary();
        streams.replaceKey("/F", file);
        streams.replaceKey("/UF", file);
        fileSpec.replaceKey("/EF", streams);
        QPDFObjectHandle tree = QPDFObjectHandle::newDictionary();
        // A name tree lists keys and values in turn; this is a single pair.
        tree.replaceKey("/Names", QPDFObjectHandle::newArray({name, fileSpec}));
        QPDFObjectHandle names = QPDFObjectHandle::newDictionary();
        names.replaceKey("/EmbeddedFiles", tree);
        pdf.getRoot().replaceKey("/Names", names);
        pdf.getRoot().replaceKey("/AF", QPDFObjectHandle::newArray({fileSpec}));
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        writer.setCompressStreams(false);
        writer.setNewlineBeforeEndstream(true);
        // With a fixed file identifier, the identifier does not differ between two runs over the
        // same attachment.
        writer.setStaticID(true);
        writer.write();
        // The writer hands the buffer over to its caller, so it is owned here and its bytes are
        // copied out before it goes.
        const std::shared_ptr<Buffer> buffer(writer.getBuffer());
        return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                          static_cast<qsizetype>(buffer->getSize()));
    } catch (const std::exception&) {
        return {};
    }
}
