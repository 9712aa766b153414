#pragma once

#include <QByteArrayView>
#include <QString>

// The checksum text shared by transaction bodies, asset files and the duplicate cache: the SHA-256
// digest in the URL-safe base64 alphabet without padding, always 43 characters. Other computers
// compare these texts byte for byte, so the form must never change.
QString syncChecksumText(QByteArrayView data);

// The same text for a digest computed elsewhere (for example while streaming a file).
QString syncChecksumTextFromDigest(QByteArrayView digest);
