#include "import/scanner/SaneScanner.h"

#include "import/scanner/ScanFrames.h"

#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <QMetaObject>
#include <QRegularExpression>

#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// The backends are entered by one scanner object at a time, from its own thread.
std::mutex& backendsLock()
{
    static std::mutex lock;
    return lock;
}

QString statusText(SANE_Status status)
{
    return QString::fromUtf8(sane_strstatus(status));
}

ScanOption::Type optionType(SANE_Value_Type type)
{
    switch (type) {
    case SANE_TYPE_BOOL: return ScanOption::Type::Bool;
    case SANE_TYPE_INT: return ScanOption::Type::Int;
    case SANE_TYPE_FIXED: return ScanOption::Type::Fixed;
    case SANE_TYPE_STRING: return ScanOption::Type::String;
    case SANE_TYPE_BUTTON: return ScanOption::Type::Button;
    case SANE_TYPE_GROUP: break;
    }
    return ScanOption::Type::Group;
}

double toNumber(SANE_Word word, ScanOption::Type type)
{
    return type == ScanOption::Type::Fixed ? SANE_UNFIX(word) : double(word);
}

SANE_Word toWord(double value, ScanOption::Type type)
{
    return type == ScanOption::Type::Fixed ? SANE_FIX(value) : SANE_Word(std::lround(value));
}

ScanFrames::Format frameFormat(SANE_Frame frame)
{
    switch (frame) {
    case SANE_FRAME_RGB: return ScanFrames::Format::RGB;
    case SANE_FRAME_RED: return ScanFrames::Format::Red;
    case SANE_FRAME_GREEN: return ScanFrames::Format::Green;
    case SANE_FRAME_BLUE: return ScanFrames::Format::Blue;
    case SANE_FRAME_GRAY: break;
    }
    return ScanFrames::Format::Gray;
}

} // namespace

struct SaneScanner::Worker
{
    std::unique_lock<std::mutex> hold{backendsLock()};
    bool initialised = false;
    SANE_Handle handle = nullptr;

    Worker()
    {
        SANE_Int version = 0;
        const SANE_Status status = sane_init(&version, nullptr);
        initialised = status == SANE_STATUS_GOOD;
        if (!initialised)
            MuraLogger::warning(QStringLiteral("#scan the scanner backends did not start: ") + statusText(status));
    }

    ~Worker()
    {
        close();
        if (initialised)
            sane_exit();
    }

    void close()
    {
        if (handle)
            sane_close(handle);
        handle = nullptr;
    }

    QList<ScanDevice> devices()
    {
        QList<ScanDevice> found;
        const SANE_Device** list = nullptr;
        if (!initialised || sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list)
            return found;
        for (int i = 0; list[i]; ++i)
            found.append({QString::fromUtf8(list[i]->name), QString::fromUtf8(list[i]->vendor),
                          QString::fromUtf8(list[i]->model), QString::fromUtf8(list[i]->type)});
        return found;
    }

    QList<ScanOption> options()
    {
        QList<ScanOption> read;
        if (!handle)
            return read;
        SANE_Int count = 0;
        if (sane_control_option(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
            return read;
        for (int i = 1; i < count; ++i) {
            const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
            if (!d)
                continue;
            ScanOption option;
            option.index = i;
            option.name = QString::fromUtf8(d->name ? d->name : "");
            option.title = QString::fromUtf8(d->title ? d->title : "");
            option.description = QString::fromUtf8(d->desc ? d->desc : "");
            option.type = optionType(d->type);
            option.unit = d->unit;
            option.active = SANE_OPTION_IS_ACTIVE(d->cap);
            option.settable = SANE_OPTION_IS_SETTABLE(d->cap);
            option.advanced = d->cap & SANE_CAP_ADVANCED;
            const bool number = option.type == ScanOption::Type::Int || option.type == ScanOption::Type::Fixed;
            option.count = number ? std::max<int>(1, d->size / int(sizeof(SANE_Word))) : 1;
            if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
                option.constraint = ScanOption::Constraint::Range;
                option.minimum = toNumber(d->constraint.range->min, option.type);
                option.maximum = toNumber(d->constraint.range->max, option.type);
                option.quantum = toNumber(d->constraint.range->quant, option.type);
            } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
                option.constraint = ScanOption::Constraint::Numbers;
                for (int k = 1; k <= d->constraint.word_list[0]; ++k)
                    option.numbers.append(toNumber(d->constraint.word_list[k], option.type));
            } else if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST && d->constraint.string_list) {
                option.constraint = ScanOption::Constraint::Strings;
                for (int k = 0; d->constraint.string_list[k]; ++k)
                    option.strings.append(QString::fromUtf8(d->constraint.string_list[k]));
            }
            if (option.active && (SANE_OPTION_IS_ACTIVE(d->cap) && (d->cap & SANE_CAP_SOFT_DETECT))
                && option.type != ScanOption::Type::Group && option.type != ScanOption::Type::Button && d->size > 0) {
                std::vector<char> buffer(size_t(d->size) + 1, 0);
                if (sane_control_option(handle, i, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) == SANE_STATUS_GOOD) {
                    SANE_Word word = 0;
                    std::memcpy(&word, buffer.data(), std::min<size_t>(sizeof word, size_t(d->size)));
                    if (option.type == ScanOption::Type::Bool)
                        option.value = word != SANE_FALSE;
                    else if (number)
                        option.value = toNumber(word, option.type);
                    else
                        option.value = QString::fromUtf8(buffer.data());
                }
            }
            read.append(option);
        }
        return read;
    }

    const ScanOption* find(const QList<ScanOption>& list, const QString& name)
    {
        for (const ScanOption& option : list)
            if (option.name == name)
                return &option;
        return nullptr;
    }

    // Empty when the value was taken.
    QString set(const QString& name, const QVariant& value)
    {
        const QList<ScanOption> list = options();
        const ScanOption* option = find(list, name);
        if (!option || !option->active || !option->settable)
            return QStringLiteral("the device has no setting %1").arg(name);
        SANE_Status status = SANE_STATUS_INVAL;
        SANE_Int info = 0;
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, option->index);
        if (option->type == ScanOption::Type::Bool) {
            SANE_Word word = value.toBool() ? SANE_TRUE : SANE_FALSE;
            status = sane_control_option(handle, option->index, SANE_ACTION_SET_VALUE, &word, &info);
        } else if (option->type == ScanOption::Type::Int || option->type == ScanOption::Type::Fixed) {
            if (option->count != 1)
                return QStringLiteral("the setting %1 is a list").arg(name);
            SANE_Word word = toWord(option->nearestAllowed(value.toDouble()), option->type);
            status = sane_control_option(handle, option->index, SANE_ACTION_SET_VALUE, &word, &info);
        } else if (option->type == ScanOption::Type::String) {
            const QByteArray text = value.toString().toUtf8();
            if (!d || text.size() >= d->size)
                return QStringLiteral("the text for %1 is too long").arg(name);
            std::vector<char> buffer(size_t(d->size), 0);
            std::memcpy(buffer.data(), text.constData(), size_t(text.size()));
            status = sane_control_option(handle, option->index, SANE_ACTION_SET_VALUE, buffer.data(), &info);
        } else if (option->type == ScanOption::Type::Button) {
            status = sane_control_option(handle, option->index, SANE_ACTION_SET_VALUE, nullptr, &info);
        }
        return status == SANE_STATUS_GOOD ? QString() : statusText(status);
    }

    // Whether the device feeds pages one after the other until it has no more.
    bool feedsPages()
    {
        const QList<ScanOption> list = options();
        const ScanOption* source = find(list, QStringLiteral(SANE_NAME_SCAN_SOURCE));
        static const QRegularExpression feeder(QStringLiteral("feeder|adf|duplex"),
                                               QRegularExpression::CaseInsensitiveOption);
        return source && source->value.toString().contains(feeder);
    }

    struct PageRead
    {
        SANE_Status status = SANE_STATUS_GOOD;
        QImage image;
        QString message;
    };

    // One page: every frame until the last, read in blocks; the cancel flag is looked at
    // between blocks.
    PageRead readPage(const std::atomic<bool>& cancel, int dpi)
    {
        PageRead page;
        QList<ScanFrames::Frame> frames;
        std::vector<SANE_Byte> block(64 * 1024);
        qint64 total = 0;
        for (;;) {
            // A stop asked for before the device moved: it does not start.
            if (cancel) {
                page.status = SANE_STATUS_CANCELLED;
                return page;
            }
            page.status = sane_start(handle);
            if (page.status != SANE_STATUS_GOOD)
                return page;
            SANE_Parameters parameters{};
            page.status = sane_get_parameters(handle, &parameters);
            if (page.status != SANE_STATUS_GOOD)
                return page;
            ScanFrames::Frame frame;
            frame.format = frameFormat(parameters.format);
            frame.bytesPerLine = parameters.bytes_per_line;
            frame.pixelsPerLine = parameters.pixels_per_line;
            frame.lines = parameters.lines;
            frame.depth = parameters.depth;
            if (parameters.lines > 0)
                frame.bytes.reserve(
                    qsizetype(std::min<qint64>(kMaxPageBytes, qint64(parameters.lines) * parameters.bytes_per_line)));
            for (;;) {
                if (cancel) {
                    page.status = SANE_STATUS_CANCELLED;
                    return page;
                }
                SANE_Int length = 0;
                const SANE_Status status = sane_read(handle, block.data(), SANE_Int(block.size()), &length);
                if (status == SANE_STATUS_EOF)
                    break;
                if (status != SANE_STATUS_GOOD) {
                    page.status = status;
                    return page;
                }
                total += length;
                if (total > kMaxPageBytes) {
                    page.status = SANE_STATUS_NO_MEM;
                    page.message = QStringLiteral("the page is larger than the program reads");
                    return page;
                }
                frame.bytes.append(reinterpret_cast<const char*>(block.data()), length);
            }
            frames.append(std::move(frame));
            if (parameters.last_frame || frames.size() >= 3)
                break;
        }
        page.image = ScanFrames::assemble(frames, dpi, &page.message);
        if (page.image.isNull())
            page.status = SANE_STATUS_INVAL;
        return page;
    }

    int resolution()
    {
        const QList<ScanOption> list = options();
        const ScanOption* option = find(list, QStringLiteral(SANE_NAME_SCAN_RESOLUTION));
        return option && option->value.isValid() ? int(std::lround(option->value.toDouble())) : 0;
    }
};

SaneScanner::SaneScanner(QObject* parent) : QObject(parent)
{
    m_thread.setObjectName(QStringLiteral("scanner"));
    m_threadContext = new QObject;
    m_threadContext->moveToThread(&m_thread);
    m_thread.start();
    post([this](Worker&) {});
}

SaneScanner::~SaneScanner()
{
    m_cancel = true;
    // The backends are left on their own thread; it never waits for this one.
    QMetaObject::invokeMethod(
        m_threadContext, [this] { m_worker.reset(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_threadContext;
}

void SaneScanner::post(std::function<void(Worker&)> work)
{
    // Taken out of the queued call when it runs, so that what the work holds ends on the backends'
    // thread even when this one lets go of the call last.
    QMetaObject::invokeMethod(
        m_threadContext,
        [this, work = std::move(work)]() mutable {
            const std::function<void(Worker&)> job = std::move(work);
            if (!m_worker)
                m_worker = std::make_unique<Worker>();
            job(*m_worker);
        },
        Qt::QueuedConnection);
}

void SaneScanner::answer(std::function<void()> answer)
{
    zqRunOnMainAsync(this, std::move(answer));
}

void SaneScanner::listDevices()
{
    post([this](Worker& worker) {
        const QList<ScanDevice> devices = worker.devices();
        answer([this, devices] { emit devicesListed(devices); });
    });
}

void SaneScanner::openDevice(const QString& name, const QVariantMap& initialValues)
{
    m_openDevice = name;
    post([this, name, initialValues](Worker& worker) {
        worker.close();
        const SANE_Status status =
            worker.initialised ? sane_open(name.toUtf8().constData(), &worker.handle) : SANE_STATUS_IO_ERROR;
        if (status != SANE_STATUS_GOOD) {
            worker.handle = nullptr;
            const QString error = statusText(status);
            MuraLogger::warning(QStringLiteral("#scan could not open ") + name + QStringLiteral(": ") + error);
            answer([this, name, error] { emit deviceOpened(name, {}, error); });
            return;
        }
        for (auto it = initialValues.constBegin(); it != initialValues.constEnd(); ++it)
            if (const QList<ScanOption> list = worker.options(); worker.find(list, it.key()))
                (void)worker.set(it.key(), it.value());
        const QList<ScanOption> options = worker.options();
        answer([this, name, options] { emit deviceOpened(name, options, {}); });
    });
}

void SaneScanner::closeDevice()
{
    m_openDevice.clear();
    post([](Worker& worker) { worker.close(); });
}

void SaneScanner::setOption(const QString& name, const QVariant& value)
{
    post([this, name, value](Worker& worker) {
        const QString error = worker.handle ? worker.set(name, value) : QStringLiteral("no device is open");
        const QList<ScanOption> options = worker.options();
        answer([this, name, error, options] {
            if (!error.isEmpty())
                emit optionFailed(name, error);
            emit optionsChanged(options);
        });
    });
}

void SaneScanner::scan(bool preview)
{
    if (m_scanning)
        return;
    m_scanning = true;
    m_cancel = false;
    emit scanStarted(preview);
    post([this, preview](Worker& worker) {
        if (!worker.handle) {
            answer([this] {
                m_scanning = false;
                emit scanFinished(ScanOutcome::failed, QStringLiteral("no device is open"));
            });
            return;
        }
        // A preview: the whole area at a low resolution, the settings put back afterwards.
        QVariantMap restore;
        if (preview) {
            const QList<ScanOption> list = worker.options();
            if (const ScanOption* option = worker.find(list, QStringLiteral(SANE_NAME_SCAN_RESOLUTION));
                option && option->isOffered()) {
                restore.insert(option->name, option->value);
                (void)worker.set(option->name, kPreviewDpi);
            }
            if (const ScanOption* option = worker.find(list, QStringLiteral(SANE_NAME_PREVIEW));
                option && option->isOffered()) {
                restore.insert(option->name, option->value);
                (void)worker.set(option->name, true);
            }
        }
        const bool batch = !preview && worker.feedsPages();
        const int dpi = worker.resolution();
        ScanOutcome outcome = ScanOutcome::done;
        QString message;
        for (int pages = 0;; ++pages) {
            Worker::PageRead page = worker.readPage(m_cancel, dpi);
            if (page.status == SANE_STATUS_NO_DOCS && pages > 0)
                break; // the feeder is empty
            if (page.status == SANE_STATUS_CANCELLED) {
                outcome = ScanOutcome::cancelled;
                break;
            }
            if (page.status != SANE_STATUS_GOOD) {
                outcome = ScanOutcome::failed;
                message = page.message.isEmpty() ? statusText(page.status) : page.message;
                break;
            }
            answer([this, image = page.image, preview] { emit pageScanned(image, preview); });
            if (!batch)
                break;
        }
        sane_cancel(worker.handle);
        for (auto it = restore.constBegin(); it != restore.constEnd(); ++it)
            (void)worker.set(it.key(), it.value());
        if (outcome == ScanOutcome::failed)
            MuraLogger::warning(QStringLiteral("#scan the scan failed: ") + message);
        const QList<ScanOption> options = restore.isEmpty() ? QList<ScanOption>() : worker.options();
        answer([this, outcome, message, options] {
            m_scanning = false;
            if (!options.isEmpty())
                emit optionsChanged(options);
            emit scanFinished(outcome, message);
        });
    });
}

void SaneScanner::cancel()
{
    if (m_scanning)
        m_cancel = true;
}
