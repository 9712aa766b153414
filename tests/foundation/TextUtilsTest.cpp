/*
 * Checks the helpers that clean, cut and convert text. The conversions take variants of many types
 * and give a defined result for each, with zero, false or empty text when there is nothing to
 * read. Most tests are tables of input and expected result, and the failing input is printed so
 * that a row can be found.
 */
#include "foundation/TextUtils.h"
#include "foundation/Decimal.h"
#include "foundation/ShownText.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QUrl>

#include <clocale>

using namespace mura;

TEST(TextUtils, WhiteSpace)
{
    const QString text = QStringLiteral(" \t a \n\n b\u00a0\u00a0c  ");
    // strip() trims the ends and leaves the inside alone. collapse() turns each run of white space
    // into one blank, at the ends as well, and no-break spaces count as white space.
    EXPECT_EQ(strip(text), QStringLiteral("a \n\n b\u00a0\u00a0c"));
    EXPECT_EQ(collapse(text), QStringLiteral(" a b c "));
    EXPECT_EQ(stripAllBlanks(text), QStringLiteral("abc"));
    EXPECT_EQ(collapse(QString()), QString());
}

TEST(TextUtils, SliceFrom)
{
    const QString uid = QStringLiteral("0123456789");
    struct Case
    {
        // A negative index counts from the end, "to" is exclusive, and a "to" of 0 means the end
        // of the text. With ten characters, -3 and -1 become 7 and 9, which gives "78". Indices
        // beyond the text are clamped, and a start behind the end gives an empty result.
        qsizetype from, to;
        const char* result;
    } cases[] = {
        {0, 0, "0123456789"}, {2, 5, "234"},  {-6, 0, "456789"}, {0, -3, "0123456"}, {-3, -1, "78"},
        {5, 2, ""},           {8, 100, "89"}, {-100, 2, "01"},   {10, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sliceFrom(uid, c.from, c.to), QLatin1String(c.result)) << c.from << "," << c.to;
}

TEST(TextUtils, SplitByKeepsEmptyParts)
{
    EXPECT_EQ(splitBy(QStringLiteral("https://x/a#frag"), QStringLiteral("#")),
              QStringList({QStringLiteral("https://x/a"), QStringLiteral("frag")}));
    // QString compares null and empty as equal, so this checks that the middle part is there, not
    // which of the two it is.
    EXPECT_EQ(splitBy(QStringLiteral("a,,b"), QStringLiteral(",")),
              QStringList({QStringLiteral("a"), QString(), QStringLiteral("b")}));
}

TEST(TextUtils, FileNameSanitising)
{
    // Each forbidden character is replaced on its own, so the neighbours ? and " leave two dashes.
    EXPECT_EQ(stringBySanitizingFileNameWithReplacement(QStringLiteral("a/b:c*d?\"e<f>g|h\\i\nj"), QStringLiteral("-")),
              QStringLiteral("a-b-c-d--e-f-g-h-i-j"));
    struct Case
    {
        const char* input;
        const char* result;
    } cases[] = {
        {"2024/Acme: Invoice.pdf", "2024/Acme- Invoice.pdf"},
        // Nothing may leave the export folder or name an absolute path.
        {"/etc/passwd", "etc/passwd"},
        {"../../x.pdf", "x.pdf"},
        {"a/./b//c/../d.pdf", "a/b/c/d.pdf"},
        {"..", ""},
        {"a/ /b", "a/b"},
    };
    // Slashes stay as folder separators, while parts that are empty, blank, "." or ".." are
    // dropped. A ".." is not resolved against its parent, which is why "c" survives in
    // "a/b/c/d.pdf".
    for (const auto& c : cases)
        EXPECT_EQ(stringBySanitizingFileNameAcceptFolderSlashes(QString::fromUtf8(c.input)),
                  QString::fromUtf8(c.result))
            << c.input;
}

TEST(TextUtils, TruthOfValues)
{
    // isTrue asks whether there is a value that is neither empty nor zero, so the text "0" is
    // true. toBool reads what the text says, so "0" and "no" are false, and "  +007" is true by
    // its 7 after blanks, sign and zeros. A filled list is true for the first and false for the
    // second.
    struct Case
    {
        QVariant value;
        bool isTrue;
        bool toBool;
    } cases[] = {
        {QVariant(), false, false},
        {QVariant(QString()), false, false},
        {QVariant(QStringLiteral("x")), true, false},
        {QVariant(QStringLiteral("YES")), true, true},
        {QVariant(QStringLiteral("true")), true, true},
        {QVariant(QStringLiteral("  +007")), true, true},
        {QVariant(QStringLiteral("0")), true, false},
        {QVariant(QStringLiteral("no")), true, false},
        {QVariant(true), true, true},
        {QVariant(false), false, false},
        {QVariant(0), false, false},
        {QVariant(2.5), true, true},
        {QVariant(QVariantList()), false, false},
        {QVariant(QVariantList{1}), true, false},
        {QVariant::fromValue(Decimal::fromString(u"0.00")), false, false},
        {QVariant::fromValue(Decimal::fromString(u"0.01")), true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isTrue(c.value), c.isTrue) << c.value.toString().toStdString();
        EXPECT_EQ(toBool(c.value), c.toBool) << c.value.toString().toStdString();
    }
}

TEST(TextUtils, NumberConversions)
{
    // Both conversions read the number at the start of a text and ignore the rest. For "1e3" the
    // integer reading stops at the "e" and gives 1, while the floating one takes the exponent and
    // gives 1000. Integers that are too large stop at the maximum, and fractions are cut towards
    // zero, so -7.9 gives -7.
    struct Case
    {
        QVariant value;
        qint64 integer;
        double number;
    } cases[] = {
        {QVariant(QStringLiteral(" 12abc")), 12, 12.0},
        {QVariant(QStringLiteral("-3.75")), -3, -3.75},
        {QVariant(QStringLiteral("1e3")), 1, 1000.0},
        {QVariant(QStringLiteral("abc")), 0, 0.0},
        {QVariant(QStringLiteral("99999999999999999999")), std::numeric_limits<qint64>::max(), 1e20},
        {QVariant(true), 1, 1.0},
        {QVariant(7.9), 7, 7.9},
        {QVariant(-7.9), -7, -7.9},
        {QVariant(qint64(1) << 40), qint64(1) << 40, 1099511627776.0},
        {QVariant::fromValue(Decimal::fromString(u"-12.5")), -12, -12.5},
        {QVariant(), 0, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toInt(c.value), c.integer) << c.value.toString().toStdString();
        EXPECT_DOUBLE_EQ(toDouble(c.value), c.number) << c.value.toString().toStdString();
    }
    EXPECT_FLOAT_EQ(toFloat(QVariant(QStringLiteral("0.5"))), 0.5f);
}

TEST(TextUtils, ConversionsIgnoreTheCLocale)
{
    // The application takes the C locale from the environment; a decimal comma must not leak in.
    const QString saved = QString::fromLatin1(setlocale(LC_NUMERIC, nullptr));
    // setlocale returns null and changes nothing when the locale is missing, so there is nothing
    // to restore before skipping.
    if (!setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE locale not installed";
    EXPECT_DOUBLE_EQ(toDouble(QVariant(QStringLiteral("1.5"))), 1.5);
    EXPECT_EQ(toString(QVariant(1.5)), QStringLiteral("1.5"));
    // The C locale belongs to the whole process, so later tests would inherit the decimal comma
    // without this.
    setlocale(LC_NUMERIC, saved.toLatin1().constData());
}

TEST(TextUtils, ToString)
{
    EXPECT_EQ(toString(QVariant()), QString());
    EXPECT_EQ(toString(QVariant(42)), QStringLiteral("42"));
    EXPECT_EQ(toString(QVariant(0.1)), QStringLiteral("0.1"));
    // Trailing zeros of a decimal are not kept.
    EXPECT_EQ(toString(QVariant::fromValue(Decimal::fromString(u"1.50"))), QStringLiteral("1.5"));
    EXPECT_EQ(toString(QVariant(QUrl(QStringLiteral("https://example.com/a")))),
              QStringLiteral("https://example.com/a"));
    EXPECT_EQ(toString(QVariant(QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC))),
              QStringLiteral("2024-03-05T12:00:00.000Z"));
}

// Stored and received UTF-8 keeps a leading U+FEFF, which QString::fromUtf8 would drop; everything
// else decodes as QString::fromUtf8 does, invalid bytes included.
TEST(TextUtils, DecodeUtf8KeepsALeadingMark)
{
    const QString mark(QChar(0xfeff));
    struct Case
    {
        QByteArray bytes;
        QString text;
    };
    // Some literals are split after a hex escape because a following "a" would be read as another
    // digit of it. In the row with a mark and broken bytes, 0xff and the cut-off 0xc3 each become
    // one U+FFFD.
    const Case cases[] = {
        {"", QString()},
        {"abc", QStringLiteral("abc")},
        {"\xef\xbb\xbf", mark},
        {"\xef\xbb\xbf"
         "abc",
         mark + QStringLiteral("abc")},
        {"\xef\xbb\xbf\xef\xbb\xbf"
         "a",
         mark + mark + u'a'},
        {"a\xef\xbb\xbf", u'a' + mark},
        {"\xef\xbb\xbf\xc3\xa4\xf0\x9f\x98\x80", mark + QString::fromUtf8("\xc3\xa4\xf0\x9f\x98\x80")},
        {"\xef\xbb\xbf\xff"
         "a\xc3",
         mark + QChar(0xfffd) + u'a' + QChar(0xfffd)},
        {"\xef\xbb", QString::fromUtf8("\xef\xbb")},
        {"\xff"
         "a\xc3",
         QString::fromUtf8("\xff"
                           "a\xc3")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeUtf8(c.bytes), c.text) << c.bytes.toHex().constData();
        // Bytes inside a variant must decode in the same way as bytes passed directly.
        EXPECT_EQ(toString(QVariant(c.bytes)), c.text) << c.bytes.toHex().constData();
    }
    // Only agreement is checked: a number behind a mark converts alike from bytes and from text.
    EXPECT_EQ(toInt(QVariant(QByteArray("\xef\xbb\xbf"
                                        "12"))),
              toInt(QVariant(mark + QStringLiteral("12"))));
}

TEST(TextUtils, ShortenedForShowing)
{
    // The limit includes the ellipsis. Eight units fit as they are, while ten are cut to seven
    // plus the ellipsis. If the seventh unit is the first half of a surrogate pair, the cut moves
    // back to six.
    EXPECT_EQ(ShownText::shortened(QStringLiteral("Rechnung"), 8), QStringLiteral("Rechnung"));
    EXPECT_EQ(ShownText::shortened(QStringLiteral("Rechnungen"), 8), QStringLiteral("Rechnun\u2026"));
    // A character outside the basic plane is never split.
    EXPECT_EQ(ShownText::shortened(QStringLiteral("abcdef\U0001F600xyz"), 8), QStringLiteral("abcdef\u2026"));
    // Without a limit argument kMaxLength applies, again with the ellipsis counted in.
    EXPECT_EQ(ShownText::shortened(QString(100000, QLatin1Char('x'))).size(), ShownText::kMaxLength);
}
