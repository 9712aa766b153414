#include "foundation/Sha256.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <algorithm>

// The digests other computers compare: the standard's test vectors, and the same digest whether
// the bytes come at once or in pieces, at the sizes where the padding changes.
TEST(Sha256, DigestsMatchTheStandard)
{
    EXPECT_EQ(Sha256::hash(QByteArray()).toHex(),
              QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(Sha256::hash("abc").toHex(),
              QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));

    for (const qsizetype size : {qsizetype(1), qsizetype(55), qsizetype(56), qsizetype(64), qsizetype(1 << 20) + 3}) {
        SCOPED_TRACE(size);
        QByteArray data(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            data[i] = static_cast<char>((i * 131 + 7) % 251);
        const QByteArray expected = QCryptographicHash::hash(data, QCryptographicHash::Sha256);
        EXPECT_EQ(Sha256::hash(data), expected);
        Sha256 pieces;
        for (qsizetype at = 0; at < size; at += 1000)
            pieces.addData(QByteArrayView(data.constData() + at, std::min<qsizetype>(1000, size - at)));
        EXPECT_EQ(pieces.result(), expected);
        // A result starts the digest again.
        pieces.addData("abc");
        EXPECT_EQ(pieces.result(), Sha256::hash("abc"));
    }
}
