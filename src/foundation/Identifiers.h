#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUuid>

// The one identifier form of the system: 16 random bytes written in a base-32 alphabet of digits and
// lower-case letters (without i, l, o, s), 26 characters. Identifiers are stored in library files and
// exchanged between computers, so the encoding must stay bit-exact.

// A new identifier from a fresh random (version 4) UUID, its bytes in the order of its text form.
QString zqUUID();

// The 16 bytes of a UUID in the order of its text form.
QByteArray zqData(const QUuid& uuid);

// Base-32 text of any bytes: 5 bits a character, most significant first, a trailing 1-4 bits
// left-aligned in one more character, no fill characters. ceil(8n/5) characters for n bytes.
QString zqBase32Encode(QByteArrayView data);

// One identifier per run of the program, made on first use; also the name of the notification
// that announces a finished sync pass inside this process.
const QString& zqInstanceUID();

// A count in short form: "" below 1, 950, 1.5K, 12M, 7B, 10000T.
QString zqCompactNumberWithNumber(qint64 number);
