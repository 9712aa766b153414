#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

// SHA-256 digests through the system's crypto library, which uses the processor's hash
// instructions where it has them: several times as fast as Qt's portable code on the files a
// library stores and compares. The digest is the same 32 bytes either way.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void addData(QByteArrayView data);
    // The digest of everything added; the object then starts again empty.
    QByteArray result();

    static QByteArray hash(QByteArrayView data);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
