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
// backends read the folder when a scanner object starts them; the system's configuration is not
// touched. The previous folder comes back when the object goes.
namespace testsupport {

class SaneTestDevices
{
public:
    SaneTestDevices() : m_before(qgetenv("SANE_CONFIG_DIR")), m_hadBefore(qEnvironmentVariableIsSet("SANE_CONFIG_DIR"))
    {
        write(QStringLiteral("dll.conf"), "test\npnm\n");
        write(QStringLiteral("test.conf"), "number_of_devices 2\n");
        qputenv("SANE_CONFIG_DIR", m_folder.path().toUtf8());
        // The backends stay loaded after the scanner object has left them, so that what they
        // leave behind can be told apart from what the program leaves.
        for (const char* backend : {"test", "pnm"})
            dlopen((std::string(SANE_BACKENDS_DIR "/libsane-") + backend + ".so.1").c_str(), RTLD_NOW | RTLD_NODELETE);
    }
    ~SaneTestDevices()
    {
        if (m_hadBefore)
            qputenv("SANE_CONFIG_DIR", m_before);
        else
            qunsetenv("SANE_CONFIG_DIR");
    }
    SaneTestDevices(const SaneTestDevices&) = delete;
    SaneTestDevices& operator=(const SaneTestDevices&) = delete;

    bool isValid() const { return m_folder.isValid(); }
    QString folder() const { return m_folder.path(); }

    // Writes `page` as a PNM file for the image-file reader; its path.
    QString writePnm(const QString& name, const QImage& page) const
    {
        const QString path = m_folder.filePath(name);
        const QImage image =
            page.convertToFormat(page.isGrayscale() ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        return image.save(path, image.format() == QImage::Format_Grayscale8 ? "PGM" : "PPM") ? path : QString();
    }

private:
    void write(const QString& name, const QByteArray& text)
    {
        QFile file(m_folder.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }

    QTemporaryDir m_folder;
    QByteArray m_before;
    bool m_hadBefore;
};

} // namespace testsupport
