#include "window/SourceOpening.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Kind = SourceOpening::Kind;

TEST(SourceOpeningTest, OnlyWebAddressesOpen)
{
    const struct
    {
        const char* address;
        Kind kind;
    } cases[] = {
        {"https://shop.example/invoice/4711", Kind::Open},
        {"HTTP://shop.example/", Kind::Open},
        {"file:///etc/passwd", Kind::Refuse},
        {"javascript:alert(1)", Kind::Refuse},
        {"smb://server/share", Kind::Refuse},
        {"https://", Kind::Refuse},
        {"", Kind::Refuse},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SourceOpening::forAddress(QString::fromLatin1(c.address)).kind, c.kind) << c.address;
}

TEST(SourceOpeningTest, SourceFilesOpenOnlyAsDocumentsOtherwiseTheirFolderShows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const char* name, const QByteArray& bytes, bool executable = false) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        if (executable)
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return QUrl::fromLocalFile(file.fileName());
    };
    const QUrl pdf = write("Rechnung.pdf", "%PDF-1.4\n%%EOF\n");
    const QUrl script = write("Rechnung.sh", "#!/bin/sh\necho hi\n");
    const QUrl disguised = write("Rechnung2.pdf", "%PDF-1.4\n%%EOF\n", true);
    const QUrl launcher = write("Rechnung.desktop", "[Desktop Entry]\nType=Application\nExec=xterm\n");
    QFile::link(dir.filePath(QStringLiteral("Rechnung.pdf")), dir.filePath(QStringLiteral("link.pdf")));

    EXPECT_EQ(SourceOpening::forFile(pdf).kind, Kind::Open);
    EXPECT_EQ(SourceOpening::forFile(pdf).url, pdf);
    for (const QUrl& url :
         {script, disguised, launcher, QUrl::fromLocalFile(dir.filePath(QStringLiteral("link.pdf")))}) {
        const SourceOpening::Target target = SourceOpening::forFile(url);
        EXPECT_EQ(target.kind, Kind::ShowFolder) << url.toString().toStdString();
        EXPECT_EQ(QDir(target.url.toLocalFile()), QDir(dir.path()));
    }
    EXPECT_EQ(SourceOpening::forFile(QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.pdf")))).kind, Kind::Refuse);
    EXPECT_EQ(SourceOpening::forFile(QUrl(QStringLiteral("https://example.com/a.pdf"))).kind, Kind::Refuse);
}

} // namespace
