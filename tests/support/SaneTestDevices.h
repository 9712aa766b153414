#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <string>

#ifndef SANE_BACKENDS_DIR
#define SANE_BACKENDS_DIR "/usr/lib/x86_64-linux-gnu/sane"
#endif

// The backends' own virtual devices for the scanner tests: a configuration folder of the test's
// own names the frontend tester ("test", pattern pages and a document feeder of ten pages) and
// the image-file reader ("pnm", which scans a PNM file given in its "filename" setting). The
// system's configuration is not touched. The backends keep the configuration folder they found
// first for the whole process, so there is one folder a process, made at the first use.
namespace testsupport {

class SaneTestDevices
{
public:
    SaneTestDevices() : m_folder(shared()) {}

    bool isValid() const { return m_folder.isValid(); }
    QString folder() const { return m_folder.path(); }

    // Writes `page` as a PNM file for the image-file reader; its path.
    QString writePnm(const QString& name, const QImage& page) const
    {
        // A black-and-white picture as a bitmap, a grey one as a grey map, every other in colour.
        const QString path = m_folder.filePath(name);
        if (page.format() == QImage::Format_Mono)
            return page.save(path, "PBM") ? path : QString();
        const QImage image =
            page.convertToFormat(page.isGrayscale() ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        return image.save(path, image.format() == QImage::Format_Grayscale8 ? "PGM" : "PPM") ? path : QString();
    }

private:
    static QTemporaryDir& shared()
    {
        static QTemporaryDir folder;
        static const bool ready = [] {
            write(folder, QStringLiteral("dll.conf"), "test\npnm\n");
            write(folder, QStringLiteral("test.conf"), "number_of_devices 2\n");
            qputenv("SANE_CONFIG_DIR", folder.path().toUtf8());
            // The backends stay loaded after a scanner object has left them, so that what they
            // leave behind can be told apart from what the program leaves.
            for (const char* backend : {"test", "pnm"})
                dlopen((std::string(SANE_BACKENDS_DIR "/libsane-") + backend + ".so.1").c_str(),
                       RTLD_NOW | RTLD_NODELETE);
            return true;
        }();
        (void)ready;
        return folder;
    }

    static void write(const QTemporaryDir& folder, const QString& name, const QByteArray& text)
    {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }

    QTemporaryDir& m_folder;
};

} // namespace testsupport
