/*
 * Feeds data into an OpenSSL digest, or into Qt's hash when OpenSSL cannot set one up. start()
 * makes that choice at construction and again after each result(), so one object can hash several
 * inputs in turn. An error in between makes the current result empty.
 */
#include "foundation/Sha256.h"

#include "foundation/MuraLogger.h"

#include <QCryptographicHash>

#include <openssl/evp.h>

#include <optional>

struct Sha256::Private
{
    EVP_MD_CTX* context = nullptr;
    // Only when the crypto library could not set up a digest.
    std::optional<QCryptographicHash> fallback;
    bool failed = false;

    void start()
    {
        // A null context, left by a failed allocation, goes to the fallback as well.
        if (context && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1)
            return;
        fallback.emplace(QCryptographicHash::Sha256);
    }
};

Sha256::Sha256() : d(std::make_unique<Private>())
{
    d->context = EVP_MD_CTX_new();
    d->start();
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(d->context);
}

void Sha256::addData(QByteArrayView data)
{
    if (d->fallback) {
        d->fallback->addData(data);
        return;
    }
    if (!d->failed && EVP_DigestUpdate(d->context, data.data(), static_cast<size_t>(data.size())) != 1) {
        // Not expected once a digest is set up; the result is then empty, never a wrong digest.
        MuraLogger::error(QStringLiteral("SHA-256 digest failed"));
        d->failed = true;
    }
}

QByteArray Sha256::result()
{
    QByteArray digest;
    if (d->fallback) {
        digest = d->fallback->result();
    } else if (!d->failed) {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(d->context, out, &length) == 1)
            digest = QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(length));
    }
    // The old fallback has to go before start(): addData() prefers it whenever it is set, even
    // over a context that works again.
    d->fallback.reset();
    d->failed = false;
    d->start();
    return digest;
}

QByteArray Sha256::hash(QByteArrayView data)
{
    Sha256 digest;
    digest.addData(data);
    return digest.result();
}
