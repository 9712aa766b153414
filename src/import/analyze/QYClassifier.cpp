/*
 * Reduces a document's text to a short fingerprint. The text is split into lines, significantWords
 * strips them to plain words, and tokensForText joins the first two that qualify.
 * tokenStringForText then normalises the result and cuts it to size, and the position variants
 * feed in the document's `content`.
 */
#include "import/analyze/QYClassifier.h"

#include "foundation/QYRegex.h"
#include "model/AttributeKeys.h"
#include "model/DocumentSchema.h"

namespace {

const QYRegex& nonLetters()
{
    // Compiled at the first call and kept for the life of the process, so the returned reference
    // stays valid. CaseInsensitive makes a-z cover capitals too.
    static const std::shared_ptr<QYRegex> regex =
        QYRegex::create(QStringLiteral("[^a-z\\s]+"), QYRegex::CaseInsensitive | QYRegex::DotMatchesLineSeparators);
    return *regex;
}

// The line without everything but ASCII letters and white space, reduced to its lower-case words
// of at least three letters.
QString significantWords(const QString& line)
{
    // Copies the stretches between matches: "Müller GmbH 24" becomes "Mller GmbH " and in the end
    // "mller gmbh".
    QString letters;
    qsizetype last = 0;
    nonLetters().enumerateMatchesInString(line, [&](const QYRegexMatch& match, bool&) {
        const QYRegexMatch::Range range = match.match().range();
        letters += QStringView(line).mid(last, range.location - last);
        last = range.location + range.length;
    });
    letters += QStringView(line).mid(last);
    QStringList words;
    for (const QString& word : letters.simplified().toLower().split(u' ', Qt::SkipEmptyParts))
        if (word.size() >= 3)
            words << word;
    return words.join(u' ');
}

} // namespace

QStringList QYClassifier::tokensForText(const QString& content)
{
    QString text = content;
    // A CR LF pair turns into two line feeds; the empty line between them is skipped below.
    text.replace(u'\r', u'\n');
    QString taken;
    int lines = 0;
    for (const QString& line : text.split(u'\n')) {
        const QString words = significantWords(line);
        if (words.isEmpty())
            continue;
        // Document headings would differ from the sender's name, so they don't use up one of the
        // two places. The test is on prefixes of the lower-case words.
        if (words.startsWith(u"rechnung") || words.startsWith(u"invoice") || words.startsWith(u"order")
            || words.startsWith(u"bestelln"))
            continue;
        taken += lines == 0 ? words + u' ' : words;
        if (++lines == 2)
            break;
    }
    if (taken.isEmpty())
        return {};
    return {taken};
}

QString QYClassifier::tokenStringForText(const QString& content)
{
    QStringList entries;
    for (const QString& entry : tokensForText(content))
        entries << entry.toLower().simplified();
    entries.removeDuplicates();
    entries.sort(Qt::CaseInsensitive);
    const QString joined = entries.join(u' ');
    // Under 9 characters there is no fingerprint: "abc gmbh" (8) gives the empty text, "mller gmbh
    // hauptstrae" gives "mller gmbh h".
    return joined.size() >= 9 ? joined.left(12) : QString();
}

QStringList QYClassifier::tokensForPosition(const DocumentSchema& document)
{
    return tokensForText(document.stringValue(attr::content));
}

QString QYClassifier::tokenStringForPosition(const DocumentSchema& document)
{
    return tokenStringForText(document.stringValue(attr::content));
}
