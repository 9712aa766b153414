#include "library/ExchangeRateService.h"

#include "foundation/AtomicFile.h"
#include "foundation/EventLoopThread.h"
#include "foundation/Result.h"
#include "foundation/TextUtils.h"
#include "foundation/UserDefaults.h"

#include <QCache>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

namespace {

constexpr qint64 kDiskCacheMinimumAgeSeconds = 518'400; // answers of the last 6 days may still change
constexpr int kMemoryCacheEntries = 1000;

bool isNewline(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x0085:
    case 0x2028:
    case 0x2029: return true;
    default: return false;
    }
}

// The value of a code's line; nothing when it is not a positive number, since 0 would divide by
// zero and anything else would be a silent rate.
std::optional<Decimal> readValue(QStringView text)
{
    const Decimal value = Decimal::fromString(text);
    if (value.isNaN() || value.isZero() || value.isNegative())
        return std::nullopt;
    return value;
}

// The disk cache folder, made with its parents on every use; empty when the user has no data folder.
QString cacheFolder(const ExchangeRateService::Options& options)
{
    QString folder = options.cacheDirectory;
    if (folder.isEmpty()) {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (data.isEmpty())
            return {};
        folder = data + QStringLiteral("/xchange");
    }
    QDir().mkpath(folder); // a failure shows as a failed read or write, which counts as not cached
    return folder;
}

} // namespace

struct ExchangeRateService::Private
{
    Options options;
    QNetworkAccessManager* manager = nullptr; // made and used on `thread` only, a child of its context
    QMutex cacheMutex;
    QCache<QString, QString> cache{kMemoryCacheEntries};
    // Last, so that it ends first: nothing runs on it while the fields above go.
    EventLoopThread thread{QStringLiteral("exchange-rates")};

    UserDefaults& settings() const { return options.defaults ? *options.defaults : UserDefaults::standard(); }
    std::optional<QString> cachedRatesText(const QString& day);
    void storeRatesText(const QString& text, const QString& day);
    // An invalid-code error that says what is wrong when the settings give no request address.
    Result<QUrl, ExchangeRateError> requestURL(const QString& day) const;
    void fetch(const QString& from, const QString& to, const QDateTime& date, const Completion& completion);
    void finish(QNetworkReply* reply, bool timedOut, const QString& from, const QString& to, const QDateTime& date,
                const QString& day, const Completion& completion);
};

ExchangeRateService& ExchangeRateService::shared()
{
    static ExchangeRateService instance;
    return instance;
}

ExchangeRateService::ExchangeRateService() : ExchangeRateService(Options())
{
}

ExchangeRateService::ExchangeRateService(Options options) : d(std::make_unique<Private>())
{
    d->options = std::move(options);
    registerDefaults(d->settings());
}

// The thread's end deletes the manager on that thread, which aborts and drops the running requests.
ExchangeRateService::~ExchangeRateService() = default;

QString ExchangeRateService::hostKey()
{
    return QStringLiteral("ExchangeRateHost");
}

QString ExchangeRateService::tokenKey()
{
    return QStringLiteral("ExchangeRateToken");
}

QString ExchangeRateService::baseCurrencyKey()
{
    return QStringLiteral("ExchangeRateBaseCurrency");
}

void ExchangeRateService::registerDefaults(UserDefaults& defaults)
{
    defaults.registerDefaults({
        {hostKey(), QString()},
        {tokenKey(), QString()},
        {baseCurrencyKey(), QStringLiteral("EUR")},
    });
}

QString ExchangeRateService::dateText(const QDateTime& date) const
{
    return date.toTimeZone(d->options.timeZone).date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString ExchangeRateService::cacheDirectory() const
{
    return cacheFolder(d->options);
}

std::optional<QString> ExchangeRateService::Private::cachedRatesText(const QString& day)
{
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    {
        QMutexLocker lock(&cacheMutex);
        if (const QString* text = cache.object(day); text && !text->isEmpty())
            return *text;
    }
    // Only old days come from disk: a recent day's answer may still have been incomplete.
    const QDateTime dayStart = date.startOfDay(options.timeZone);
    if (QDateTime::currentDateTimeUtc() < dayStart.addSecs(kDiskCacheMinimumAgeSeconds))
        return std::nullopt;
    const QString folder = cacheFolder(options);
    if (folder.isEmpty())
        return std::nullopt;
    QFile file(folder + QLatin1Char('/') + day);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = mura::decodeUtf8(file.readAll());
    if (text.isEmpty())
        return std::nullopt;
    QMutexLocker lock(&cacheMutex);
    cache.insert(day, new QString(text));
    return text;
}

void ExchangeRateService::Private::storeRatesText(const QString& text, const QString& day)
{
    {
        QMutexLocker lock(&cacheMutex);
        cache.insert(day, new QString(text));
    }
    // Written on the network thread, atomically, so a reader sees the old file or the new one;
    // a failure only means the day is fetched again later.
    const QString folder = cacheFolder(options);
    if (!folder.isEmpty())
        (void)atomicWriteFile(folder + QLatin1Char('/') + day, text.toUtf8());
}

Result<QUrl, ExchangeRateError> ExchangeRateService::Private::requestURL(const QString& day) const
{
    UserDefaults& defaults = settings();
    const QString host = defaults.stringForKey(hostKey()).trimmed();
    // The error's kind stays the one callers know; its text says what is wrong with the setting.
    if (host.isEmpty())
        return Failure{ExchangeRateError(ExchangeRateError::Kind::invalidCurrencyCode,
                                         QStringLiteral("No exchange-rate source is configured (the setting \"")
                                             + hostKey() + QStringLiteral("\" is empty)"))};
    QUrl url(options.scheme + QStringLiteral("://") + host + QStringLiteral("/exchangerate"), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()
        || url.path() != QStringLiteral("/exchangerate"))
        return Failure{ExchangeRateError(ExchangeRateError::Kind::invalidCurrencyCode,
                                         QStringLiteral("The exchange-rate source is no host name (the setting \"")
                                             + hostKey() + QStringLiteral("\")"))};
    const QByteArray token = QUrl::toPercentEncoding(defaults.stringForKey(tokenKey()));
    url.setQuery(QStringLiteral("t=") + QString::fromLatin1(token) + QStringLiteral("&date=") + day);
    return url;
}

void ExchangeRateService::fetchExchangeRate(const QString& from, const QString& to, const QDateTime& date,
                                            Completion completion)
{
    Private* p = d.get();
    p->thread.post([p, from, to, date, completion = std::move(completion)] { p->fetch(from, to, date, completion); });
}

void ExchangeRateService::Private::fetch(const QString& from, const QString& to, const QDateTime& date,
                                         const Completion& completion)
{
    if (from == to) {
        completion(ExchangeRateError(ExchangeRateError::Kind::sameCurrency));
        return;
    }
    const QString day = date.toTimeZone(options.timeZone).date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString base = settings().stringForKey(baseCurrencyKey());
    if (const auto text = cachedRatesText(day)) {
        ExchangeRateResult cached = parseRates(*text, date, from, to, base);
        if (cached.ok()) {
            completion(cached);
            return;
        }
    }
    const Result<QUrl, ExchangeRateError> requested = requestURL(day);
    if (!requested) {
        completion(requested.error());
        return;
    }
    const QUrl& url = *requested;
    if (!manager)
        manager = new QNetworkAccessManager(thread.context());

    QNetworkRequest request(url);
    request.setTransferTimeout(options.requestTimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = manager->get(request);

    auto timedOut = std::make_shared<bool>(false);
    auto* resourceTimer = new QTimer(reply);
    resourceTimer->setSingleShot(true);
    QObject::connect(resourceTimer, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    resourceTimer->start(options.resourceTimeoutMs);
    QObject::connect(reply, &QNetworkReply::finished, thread.context(),
                     [this, reply, timedOut, from, to, date, day, completion] {
                         finish(reply, *timedOut, from, to, date, day, completion);
                     });
}

void ExchangeRateService::Private::finish(QNetworkReply* reply, bool timedOut, const QString& from, const QString& to,
                                          const QDateTime& date, const QString& day, const Completion& completion)
{
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // No HTTP answer at all: the connection failed, timed out or was cancelled.
        const bool timeout = timedOut || reply->error() == QNetworkReply::TimeoutError
                             || reply->error() == QNetworkReply::OperationCanceledError;
        if (reply->error() == QNetworkReply::NoError)
            completion(ExchangeRateError(ExchangeRateError::Kind::networkError, QStringLiteral("not an HTTP answer")));
        else
            completion(ExchangeRateError(ExchangeRateError::Kind::transportError,
                                         timeout ? QStringLiteral("The request timed out.") : reply->errorString()));
        return;
    }
    if (status.toInt() != 200) {
        completion(
            ExchangeRateError(ExchangeRateError::Kind::networkError,
                              QStringLiteral("The server returned a bad response (status %1).").arg(status.toInt())));
        return;
    }
    const QByteArray body = reply->readAll();
    // Unlike stored texts, the answer drops a leading byte-order mark (the decoder's default): the
    // list is read line by line and its first currency code must read as the code.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    if (decoder.hasError()) {
        completion(ExchangeRateError(ExchangeRateError::Kind::parsingError));
        return;
    }
    // Stored before parsing: an empty answer is kept too, and counts as absent when read back.
    storeRatesText(text, day);
    completion(parseRates(text, date, from, to, settings().stringForKey(baseCurrencyKey())));
}

std::optional<Decimal> ExchangeRateService::cachedExchangeRate(const QString& from, const QString& to,
                                                               const QDateTime& date)
{
    if (from == to)
        return Decimal(1);
    const auto text = d->cachedRatesText(dateText(date));
    if (!text)
        return std::nullopt;
    const ExchangeRateResult result = parseRates(*text, date, from, to, d->settings().stringForKey(baseCurrencyKey()));
    if (!result.ok())
        return std::nullopt;
    return result.value().rate;
}

ExchangeRateResult ExchangeRateService::parseRates(QStringView text, const QDateTime& date, const QString& from,
                                                   const QString& to, const QString& baseCurrency)
{
    if (text.isEmpty())
        return ExchangeRateError(ExchangeRateError::Kind::noDataAvailable);

    std::optional<Decimal> valueFrom;
    std::optional<Decimal> valueTo;
    bool listedFrom = false;
    bool listedTo = false;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && !isNewline(text[end]))
            ++end;
        const QStringView line = text.mid(start, end - start);
        start = end + 1;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            continue;
        const QStringView code = line.left(tab);
        QStringView value = line.mid(tab + 1);
        if (const qsizetype next = value.indexOf(QLatin1Char('\t')); next >= 0)
            value = value.left(next);
        if (code == from) {
            valueFrom = readValue(value);
            listedFrom = true;
        }
        if (code == to) {
            valueTo = readValue(value);
            listedTo = true;
        }
    }
    // The base currency need not be listed; every other code must be, with a usable value.
    if (!listedFrom && from == baseCurrency)
        valueFrom = Decimal(1);
    if (!listedTo && to == baseCurrency)
        valueTo = Decimal(1);
    if (!valueFrom)
        return ExchangeRateError(ExchangeRateError::Kind::currencyNotAvailable, from);
    if (!valueTo)
        return ExchangeRateError(ExchangeRateError::Kind::currencyNotAvailable, to);

    const Decimal rate = (Decimal(1) / *valueFrom) * *valueTo;
    if (rate.isNaN() || rate.isZero())
        return ExchangeRateError(ExchangeRateError::Kind::currencyNotAvailable, rate.isNaN() ? from : to);
    return ExchangeRate{rate, date, from, to};
}
