/*
 * Writes one PDF piece by piece, copying the pages of several source files into it under new
 * object numbers. Each append() parses a source, numbers its pages and then writes everything
 * reachable from them; appendEmptyPage() adds a blank page in between. The writer keeps a list of
 * page numbers and the byte offset of every object, and finish() turns these into the page tree
 * and the cross-reference table, so it has to come last. After a failed write the later ones do
 * nothing, and finish() reports the failure.
 */
#include "export/JoinedPdfWriter.h"

#include "pdf/PdfPageTree.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cstdio>
#include <deque>
#include <functional>
#include <map>

namespace {

constexpr int kCatalog = 1;
constexpr int kPages = 2;
constexpr int kInfo = 3;

std::string number(int n)
{
    return std::to_string(n);
}

std::string real(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

// The objects of one file as the output numbers them, and those still to be written.
class Renumbering
{
public:
    // Object ids are unique only within one source, so each file gets its own map, while the new
    // numbers come from the writer's shared counter and do not collide between files.
    explicit Renumbering(std::function<int()> reserve) : m_reserve(std::move(reserve)) {}

    // The first request for an object assigns its number and queues it; later ones return the same
    // number. Shared objects are thus written once, and objects that refer to each other in a
    // circle come to an end.
    int numberOf(QPDFObjectHandle object)
    {
        const QPDFObjGen key = object.getObjGen();
        auto found = m_numbers.find(key);
        if (found != m_numbers.end())
            return found->second;
        const int assigned = m_reserve();
        m_numbers.emplace(key, assigned);
        m_pending.emplace_back(assigned, object);
        return assigned;
    }
    bool next(std::pair<int, QPDFObjectHandle>& item)
    {
        if (m_pending.empty())
            return false;
        item = m_pending.front();
        m_pending.pop_front();
        return true;
    }

private:
    std::function<int()> m_reserve;
    std::map<QPDFObjGen, int> m_numbers;
    std::deque<std::pair<int, QPDFObjectHandle>> m_pending;
};

// A page tree node or the catalog of the source: the output has its own.
bool isStructure(QPDFObjectHandle object)
{
    if (!object.isDictionary())
        return false;
    QPDFObjectHandle type = object.getKey("/Type");
    return type.isName() && (type.getName() == "/Pages" || type.getName() == "/Catalog");
}

void unparse(QPDFObjectHandle object, Renumbering& numbers, std::string& out, bool top = false)
{
    // An indirect object is written as a reference, so recursion goes only through direct values.
    // References to the source's page tree or catalog become null, because following them would
    // pull in the rest of that document. The top flag makes an object write its content; without
    // it, it would come out as a reference to itself.
    if (!top && object.isIndirect()) {
        if (object.isNull() || isStructure(object))
            out += "null";
        else
            out += number(numbers.numberOf(object)) + " 0 R";
        return;
    }
    if (object.isArray()) {
        out += '[';
        for (QPDFObjectHandle& item : object.getArrayAsVector()) {
            unparse(item, numbers, out);
            out += ' ';
        }
        out += ']';
    } else if (object.isDictionary()) {
        out += "<<";
        for (auto& [key, value] : object.getDictAsMap()) {
            // In PDF a key with a null value means the same as a missing key.
            if (value.isNull())
                continue;
            out += QPDFObjectHandle::newName(key).unparse() + ' ';
            unparse(value, numbers, out);
            out += '\n';
        }
        out += ">>";
    } else {
        out += object.unparseResolved(); // a top-level number or string, not its reference
    }
}

} // namespace

JoinedPdfWriter::JoinedPdfWriter(const QString& path) : m_file(path)
{
    m_ok = m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The catalog, the page tree and the information are written last, under the first numbers.
    m_offsets.assign(3, 0);
    write("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n");
}

int JoinedPdfWriter::reserve()
{
    // Offset 0 marks a number that has no object yet; a written object cannot have it, as the
    // header stands at the start of the file. Object n is kept at index n - 1, so with the first
    // three entries taken, the first call returns 4.
    m_offsets.push_back(0);
    return static_cast<int>(m_offsets.size());
}

void JoinedPdfWriter::beginObject(int number)
{
    m_offsets[static_cast<size_t>(number - 1)] = m_offset;
    write(std::to_string(number) + " 0 obj\n");
}

void JoinedPdfWriter::write(const std::string& text)
{
    write(text.data(), text.size());
}

void JoinedPdfWriter::write(const char* data, size_t size)
{
    if (!m_ok)
        return;
    const auto length = static_cast<qint64>(size);
    m_ok = m_file.write(data, length) == length;
    m_offset += length;
}

JoinedPdfWriter::Appended JoinedPdfWriter::append(const QString& file)
{
    const size_t pagesBefore = m_pages.size();
    try {
        return appendPages(file);
    } catch (...) {
        // Bytes and numbers of the failed file stay in the output. Taking its pages off the list
        // keeps them out of the page tree, and finish() fills the numbers left without an object.
        m_pages.resize(pagesBefore);
        throw;
    }
}

void JoinedPdfWriter::appendEmptyPage(const QRectF& box)
{
    const int page = reserve();
    beginObject(page);
    // In a QRectF used with PDF coordinates top() is the smaller y, so the box comes out as left,
    // lower, right, upper.
    write("<</Type /Page /Parent " + number(kPages) + " 0 R /MediaBox [" + real(box.left()) + ' ' + real(box.top())
          + ' ' + real(box.right()) + ' ' + real(box.bottom()) + "] /Resources <<>>>>\nendobj\n");
    m_pages.push_back(page);
}

void JoinedPdfWriter::discard()
{
    m_file.close();
    m_file.remove();
    m_ok = false;
}

JoinedPdfWriter::Appended JoinedPdfWriter::appendPages(const QString& file)
{
    // The file is read whole and parsed from memory: parsing from the file seeks for every object.
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        throw std::runtime_error("the file cannot be read");
    // QPDF reads from this buffer without copying it, so the buffer must outlive the QPDF object
    // declared after it.
    const QByteArray bytes = input.readAll();
    input.close();
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    const QByteArray name = QFile::encodeName(file);
    pdf.processMemoryFile(name.constData(), bytes.constData(), static_cast<size_t>(bytes.size()));
    // Must come before the calls below, which walk the whole page tree.
    if (!PdfPageTree::isWithinDepth(pdf))
        throw std::runtime_error("page tree too deep");
    // Pages can inherit resources or their media box from the source's tree nodes. These are not
    // copied, so the values have to be moved onto the pages first.
    pdf.pushInheritedAttributesToPage();
    Renumbering numbers([this] { return reserve(); });
    std::map<QPDFObjGen, bool> pages;
    Appended appended;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        // The set must be complete before the loop below runs, as it decides which objects get the
        // new parent.
        pages.emplace(page.getObjectHandle().getObjGen(), true);
        m_pages.push_back(numbers.numberOf(page.getObjectHandle()));
        const QPDFObjectHandle::Rectangle box = page.getMediaBox().getArrayAsRectangle();
        // Ends up as the box of the last page, since each page overwrites it.
        appended.lastMediaBox = QRectF(QPointF(box.llx, box.lly), QPointF(box.urx, box.ury));
        ++appended.pages;
    }
    std::pair<int, QPDFObjectHandle> item;
    std::string text;
    // Writing an object may queue further ones, so the loop runs until no new object turns up.
    while (numbers.next(item)) {
        auto& [n, object] = item;
        text.clear();
        if (object.isStream()) {
            // The data is copied still encoded, which fits the filter entries kept in the
            // dictionary. The length is set anew as a direct number, so no separate length object
            // is needed.
            std::shared_ptr<Buffer> data = object.getRawStreamData();
            QPDFObjectHandle dictionary = object.getDict().shallowCopy();
            dictionary.replaceKey("/Length", QPDFObjectHandle::newInteger(static_cast<long long>(data->getSize())));
            unparse(dictionary, numbers, text, true);
            beginObject(n);
            write(text + "\nstream\n");
            write(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
            write("\nendstream\nendobj\n");
            continue;
        }
        if (pages.count(object.getObjGen())) {
            QPDFObjectHandle page = object.shallowCopy();
            page.removeKey("/Parent");
            unparse(page, numbers, text, true);
            // Position 2 is right after the opening "<<". The old parent was removed above, or the
            // key would appear twice.
            text.insert(2, "/Parent " + number(kPages) + " 0 R\n");
        } else {
            unparse(object, numbers, text, true);
        }
        beginObject(n);
        write(text + "\nendobj\n");
    }
    return appended;
}

bool JoinedPdfWriter::finish(const QString& title, const QString& creator)
{
    std::string kids;
    for (int page : m_pages)
        kids += number(page) + " 0 R\n";
    beginObject(kPages);
    write("<</Type /Pages /Count " + number(static_cast<int>(m_pages.size())) + " /Kids [" + kids + "]>>\nendobj\n");
    beginObject(kCatalog);
    write("<</Type /Catalog /Pages " + number(kPages) + " 0 R>>\nendobj\n");
    std::string info = "<<";
    if (!title.isEmpty())
        info += "/Title " + QPDFObjectHandle::newUnicodeString(title.toStdString()).unparse();
    if (!creator.isEmpty())
        info += " /Creator " + QPDFObjectHandle::newUnicodeString(creator.toStdString()).unparse();
    beginObject(kInfo);
    write(info + ">>\nendobj\n");

    // Objects of a file that failed half-way are written as nothing.
    for (size_t i = kInfo; i < m_offsets.size(); ++i)
        if (m_offsets[i] == 0) {
            beginObject(static_cast<int>(i + 1));
            write("null\nendobj\n");
        }
    // Taken before the table is written, because the trailer has to point at the table's first
    // byte.
    const qint64 xref = m_offset;
    std::string table = "xref\n0 " + number(static_cast<int>(m_offsets.size()) + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (qint64 offset : m_offsets) {
        // PDF requires entries of exactly 20 bytes: ten digits, a space, five digits, a space, the
        // letter, and a two-character line end. Their order gives the object number, with the free
        // entry 0 in front, so 5 objects make a size of 6.
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(offset));
        table += entry;
    }
    write(table);
    write("trailer\n<</Size " + number(static_cast<int>(m_offsets.size()) + 1) + " /Root " + number(kCatalog)
          + " 0 R /Info " + number(kInfo) + " 0 R>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
    // Buffered data may fail to reach the disk only now, so the flush is part of the result.
    m_ok = m_ok && m_file.flush();
    m_file.close();
    if (!m_ok)
        m_file.remove();
    return m_ok;
}
