#include "window/SourceOpening.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Action = SourceOpening::Action;

TEST(SourceOpeningTest, AddressesOnlyWebPages)
{
    struct Case
    {
        const char* address;
        Action action;
    };
    for (const Case& c : {Case{"https://example.com/invoice/7", Action::open}, Case{"HTTP://example.com", Action::open},
                          Case{" https://example.com ", Action::open}, Case{"http:/nohost", Action::refuse},
                          Case{"file:///usr/bin/xterm", Action::refuse}, Case{"javascript:alert(1)", Action::refuse},
                          Case{"ftp://example.com/a.pdf", Action::refuse}, Case{"mailto:a@example.com", Action::refuse},
                          Case{"", Action::refuse}, Case{"not a url", Action::refuse}})
        EXPECT_EQ(SourceOpening::forAddress(QString::fromLatin1(c.address)).action, c.action) << c.address;
}

// Documents are opened; executables, scripts, desktop entries, web pages and folders are shown in
// their folder; missing files are refused.
TEST(SourceOpeningTest, FilesOnlyDocuments)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const QString& name, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        file.setPermissions(permissions);
        return path;
    };
    struct Case
    {
        QString path;
        Action action;
    };
    const QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QString pdf = write(QStringLiteral("invoice.pdf"));
    QFile::link(write(QStringLiteral("run.sh"), executable), dir.filePath(QStringLiteral("innocent.pdf")));
    const QList<Case> cases{
        {pdf, Action::open},
        {write(QStringLiteral("scan.PNG")), Action::open},
        {write(QStringLiteral("mail.eml")), Action::open},
        {write(QStringLiteral("e-invoice.xml")), Action::open},
        {write(QStringLiteral("tool.pdf"), executable), Action::revealFolder},
        {write(QStringLiteral("start.desktop")), Action::revealFolder},
        {write(QStringLiteral("page.html")), Action::revealFolder},
        {write(QStringLiteral("notes")), Action::revealFolder},
        {dir.filePath(QStringLiteral("innocent.pdf")), Action::revealFolder},
        {dir.path(), Action::revealFolder},
        {dir.filePath(QStringLiteral("missing.pdf")), Action::refuse},
        {QString(), Action::refuse},
    };
    for (const Case& c : cases) {
        const SourceOpening::Decision decision = SourceOpening::forFile(c.path);
        EXPECT_EQ(decision.action, c.action) << c.path.toStdString();
        if (decision.action == Action::revealFolder) {
            EXPECT_TRUE(QFileInfo(decision.target.toLocalFile()).isDir()) << c.path.toStdString();
        }
    }
    EXPECT_EQ(SourceOpening::forFile(pdf).target, QUrl::fromLocalFile(pdf));
    EXPECT_FALSE(SourceOpening::perform({}));
}
