/*
 * Checks the base-32 text form of bytes, the identifiers built on it, and the short form of large
 * numbers. Fixed vectors pin the encoding, which the identifier tests then rely on: 16 bytes give
 * 26 characters from the same alphabet.
 */
#include "foundation/Identifiers.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QSet>

TEST(Base32, KnownVectors)
{
    // Bits are taken five at a time from the highest, and the last group is filled with zero bits.
    // Byte 01 becomes 00000 00100, so 04. Sixteen ff bytes leave three bits over: 11100 is 28, the
    // letter w.
    struct Case
    {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {QByteArray(16, '\0'), QString(26, QLatin1Char('0'))},
        {QByteArray(16, '\xff'), QString(25, QLatin1Char('z')) + QLatin1Char('w')},
        {QByteArrayLiteral("abc"), QStringLiteral("c5h66")},
        {QByteArray(1, '\x01'), QStringLiteral("04")},
        {QByteArray(), QString()},
        // every character value once, to catch a wrong alphabet entry
        {QByteArray::fromHex("00443214c74254b635cf84653a56d7c675be77df"),
         QStringLiteral("0123456789abcdefghjkmnpqrtuvwxyz")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zqBase32Encode(c.bytes), c.text) << c.bytes.toHex().constData();
}

TEST(Base32, DigestGives52Characters)
{
    // 256 bits need 51 full groups of five and one more for the last bit.
    const QByteArray digest = QCryptographicHash::hash("x", QCryptographicHash::Sha256);
    EXPECT_EQ(zqBase32Encode(digest).size(), 52);
}

TEST(Identifiers, FormAndUniqueness)
{
    const QString alphabet = QStringLiteral("0123456789abcdefghjkmnpqrtuvwxyz");
    // The last of 26 characters holds three data bits and two zeros, so its value is a multiple of
    // four: 0, 4, 8, 12 and so on up to 28.
    const QString lastCharacters = QStringLiteral("048cgmrw");
    QSet<QString> seen;
    for (int i = 0; i < 500; ++i) {
        const QString uid = zqUUID();
        ASSERT_EQ(uid.size(), 26);
        for (QChar c : uid)
            ASSERT_TRUE(alphabet.contains(c)) << uid.toStdString();
        EXPECT_TRUE(lastCharacters.contains(uid.back())) << uid.toStdString();
        seen.insert(uid);
    }
    EXPECT_EQ(seen.size(), 500);
}

TEST(Identifiers, UuidBytesInTextOrder)
{
    // Distinct bytes reveal any swapping of the first three fields, which some binary UUID layouts
    // store in reverse.
    const QUuid uuid(QStringLiteral("{00112233-4455-6677-8899-aabbccddeeff}"));
    EXPECT_EQ(zqData(uuid).toHex(), QByteArray("00112233445566778899aabbccddeeff"));
    EXPECT_EQ(zqBase32Encode(zqData(uuid)), QStringLiteral("008j4cu4ank7f24tnaxwtqfezw"));
}

TEST(Identifiers, InstanceUidIsStableWithinOneRun)
{
    const QString first = zqInstanceUID();
    EXPECT_EQ(first.size(), 26);
    EXPECT_EQ(zqInstanceUID(), first);
    // Equal addresses show that both calls return a reference to one object.
    EXPECT_EQ(&zqInstanceUID(), &zqInstanceUID());
}

TEST(Identifiers, CompactNumbers)
{
    // The unit is chosen before rounding: 999999 is 999.999 thousand, which rounds to 1000K and
    // does not move on to 1M. Above T there is no further unit, so the number before it grows.
    struct Case
    {
        qint64 number;
        const char* text;
    } cases[] = {
        {0, ""},
        {-5, ""},
        {1, "1"},
        {999, "999"},
        {1000, "1K"},
        {1500, "1.5K"},
        {100000, "100K"},
        {999999, "1000K"},
        {2500000, "2.5M"},
        {7000000000, "7B"},
        {10000000000000000, "10000T"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zqCompactNumberWithNumber(c.number), QString::fromLatin1(c.text)) << c.number;
}
