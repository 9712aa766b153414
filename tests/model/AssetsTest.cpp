/*
 * Exercises the two asset references of a document, the files behind them and the names used for
 * export. The fake library supplies the asset folder and the reference that a store operation
 * returns, and the tests place files where the model code looks for them. For export names a test
 * writes the template into the settings record. The fake export service returns that text merely
 * trimmed, so cleaning, cutting and numbering are the work of the model code.
 */
#include "ModelFixture.h"

#include "support/LogCapture.h"
#include "support/MainLoop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace modeltest;

class Assets : public ModelTest
{
protected:
    // Writes an asset file where the library keeps reference `index` of client1.
    void writeAsset(int index, const QByteArray& bytes)
    {
        // The location comes from the model code itself, so the helper follows its folder layout
        // without repeating it. The library must be open, or the URL is empty.
        const QUrl url = DocumentSchema::fileURLForAssetUrl(reference(index));
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_FALSE(url.isEmpty());
        // QFile does not create missing folders, and the temporary store starts without this one.
        QDir().mkpath(QFileInfo(url.toLocalFile()).path());
        QFile file(url.toLocalFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QString reference(int index, const QString& client = u"client1"_qs)
    {
        return u"asset:///"_qs + client + u'/' + QString::number(index) + u"/a.pdf?t=application/pdf&s=3&d=x"_qs;
    }
};

TEST_F(Assets, OnlyAssetReferencesAreStored)
{
    DocumentSchema* d = newDocument();
    d->setZqAsset(reference(1));
    testsupport::LogCapture log;
    // A refused reference leaves the earlier one in place and logs a warning.
    d->setZqAsset(u"file:///etc/passwd"_qs);
    EXPECT_EQ(d->zqAsset(), reference(1));
    EXPECT_TRUE(log.contains(u"Invalid zqAsset URL: file:///etc/passwd"_qs, MuraLog::Warning));
    d->setZqAssetOriginal(u"http://x"_qs);
    EXPECT_TRUE(log.contains(u"Invalid zqAssetOriginal URL: http://x"_qs, MuraLog::Warning));
    // A null text is not refused: it clears the reference.
    d->setZqAsset(QString());
    EXPECT_TRUE(d->zqAsset().isNull());
}

TEST_F(Assets, FilesDataAndCopies)
{
    DocumentSchema* d = newDocument();
    EXPECT_EQ(d->zqAssetOriginalPathExtension(), u"bin"_qs);
    d->setZqAsset(reference(1));
    d->setZqAssetOriginal(reference(2));
    EXPECT_EQ(d->zqAssetOriginalPathExtension(), u"pdf"_qs);
    // Only reference 1 gets a file. Reference 2 stays without one, which the failing copy further
    // down depends on.
    writeAsset(1, "pdf");
    EXPECT_EQ(d->zqAssetData(), QByteArray("pdf"));
    EXPECT_EQ(d->pdfFileUrl(), d->zqAssetFileUrl());

    const QString target = dir.filePath(u"out.pdf"_qs);
    EXPECT_TRUE(d->copyFileToPath(QUrl::fromLocalFile(target)));
    QFile copied(target);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("pdf"));

    testsupport::LogCapture log;
    EXPECT_FALSE(d->copyOriginalFileToPath(QUrl::fromLocalFile(dir.filePath(u"orig.pdf"_qs))))
        << "a missing file is reported to the caller";
    // The failed read is logged once, and the copy adds no message of its own. No empty target
    // file may be left behind either.
    EXPECT_EQ(log.count(u"zqAssetOriginalData Error reading file: "_qs, MuraLog::Warning), 1);
    EXPECT_EQ(log.count(u"copyOriginalFile Error"_qs), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath(u"orig.pdf"_qs)));
}

TEST_F(Assets, ReferencesCannotLeaveTheAssetFolder)
{
    // FakeSync decodes the path before splitting it, so a%2Fb yields four parts and does not
    // parse. The clients .. and . do parse there, so the model code has to refuse them itself.
    for (const QString& client : {u".."_qs, u"a%2Fb"_qs, u"."_qs})
        EXPECT_TRUE(DocumentSchema::fileURLForAssetUrl(reference(1, client)).isEmpty()) << client.toStdString();
    // With no open library there is no files folder to build on, so even a well-formed reference
    // has no location.
    library->open = false;
    EXPECT_TRUE(DocumentSchema::fileURLForAssetUrl(reference(1)).isEmpty());
}

TEST_F(Assets, StoringThroughTheLibrary)
{
    DocumentSchema* d = newDocument();
    d->setZqAsset(reference(1));
    // The fake hands this back as the result of the store, and the document must take it over. The
    // old reference is passed along as the current one.
    library->nextStoredReference = reference(5);
    EXPECT_TRUE(d->zqAssetSetSyncWithData("bytes", u"a.pdf"_qs, u"application/pdf"_qs));
    EXPECT_EQ(d->zqAsset(), reference(5));
    EXPECT_EQ(library->lastCurrentReference, reference(1));
    // An empty result stands for a failed store: the call returns false and the reference stays
    // null.
    library->nextStoredReference.reset();
    EXPECT_FALSE(d->zqAssetOriginalSetSyncWithData("bytes"));
    EXPECT_TRUE(d->zqAssetOriginal().isNull());

    library->nextStoredReference = reference(6);
    bool set = false;
    d->zqAssetSet("bytes", u"a.pdf"_qs, u"application/pdf"_qs, [&](bool ok) { set = ok; });
    // The callback writes to a local variable, so the test waits here until it has run, whether it
    // comes at once or through the event loop.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return set; }));
    EXPECT_EQ(d->zqAsset(), reference(6));
}

TEST_F(Assets, ExportNames)
{
    DocumentSchema* d = newDocument();
    EXPECT_EQ(d->promisedFileNameTorso(), u"tabrino-export"_qs) << "no template";
    SettingsSchema* settings = SettingsSchema::zqSingleton(moc.get());
    // The extension is removed whatever its case, and the file name gets a lower-case .pdf back.
    settings->setValue(u"sTemplateExport"_qs, u"Invoices/Acme.PDF"_qs);
    EXPECT_EQ(d->promisedFileNameTorso(), u"Invoices/Acme"_qs);
    EXPECT_EQ(d->promisedFileName(), u"Invoices/Acme.pdf"_qs);
    settings->setValue(u"sTemplateExport"_qs, u"../../etc/x"_qs);
    EXPECT_FALSE(d->promisedFileNameTorso().contains(u".."_qs)) << "names stay inside the target folder";
}

// A contact, category or title far longer than a file system holds in a name: the export name is
// cut to fit (in bytes, between characters), so that the document's file can still be written,
// and two of them stay apart.
TEST_F(Assets, LongNamesAreCutToWhatAFileSystemHolds)
{
    const QString ae = QString(400, QChar(0xE4));
    const QString accented = QStringLiteral("e\u0301").repeated(200); // e and a combining accent
    // Limits counted in characters would not do: 400 times U+00E4 takes 800 bytes in UTF-8, and
    // 200 accented pairs take 600. The last case has two parts that are both too long.
    const QString cases[] = {QString(400, u'x'), ae, accented, u"Folder "_qs + ae + u'/' + ae};
    SettingsSchema* settings = SettingsSchema::zqSingleton(moc.get());
    QTemporaryDir target;
    for (const QString& name : cases) {
        SCOPED_TRACE(name.left(20).toStdString());
        settings->setValue(u"sTemplateExport"_qs, name);
        DocumentSchema* a = newDocument();
        DocumentSchema* b = newDocument();
        const QString torso = a->promisedFileNameTorso();
        const QStringList parts = torso.split(u'/');
        const QStringList wanted = name.split(u'/');
        ASSERT_EQ(parts.size(), wanted.size());
        // The limit holds for each part of the path by itself, so the folder and the file name are
        // measured separately. The prefix check shows that text is only taken off the end.
        for (qsizetype i = 0; i < parts.size(); ++i) {
            EXPECT_LE(parts[i].toUtf8().size(), 255);
            EXPECT_TRUE(wanted[i].startsWith(parts[i]));
            EXPECT_FALSE(parts[i].isEmpty());
        }
        EXPECT_FALSE(parts.last().endsWith(u'e')) << "the accent stays with its letter";
        // Both documents have the same cut name, so the number that tells them apart has to
        // survive the cut.
        const QStringList names = DocumentSchema::uniquePromisedFileNamesForDocumentEntities({a, b}, false);
        EXPECT_NE(names[0], names[1]);
        for (const QString& file : names) {
            const QString path = target.filePath(file);
            QDir().mkpath(QFileInfo(path).path());
            // Opening the file shows that the whole name fits, including the number and the
            // extension.
            QFile out(path);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly)) << out.errorString().toStdString();
        }
    }
}

TEST_F(Assets, UniqueNamesForABatch)
{
    SettingsSchema::zqSingleton(moc.get())->setValue(u"sTemplateExport"_qs, u"Invoices/Acme"_qs);
    DocumentSchema* a = newDocument();
    DocumentSchema* b = newDocument();
    DocumentSchema* c = newDocument();
    // With true the folder part is dropped. The first document keeps the plain name and the later
    // ones are numbered from 1.
    EXPECT_EQ(DocumentSchema::uniquePromisedFileNamesForDocumentEntities({a, b, c}, true),
              (QStringList{u"Acme.pdf"_qs, u"Acme 1.pdf"_qs, u"Acme 2.pdf"_qs}));
    // The batch is remembered: each document now reports the name it was given there.
    EXPECT_EQ(b->promisedFileName(), u"Acme 1.pdf"_qs);
    // A document listed twice gets two names and remembers the last. The new batch also ends the
    // names of the one before, so b is back to its template name.
    EXPECT_EQ(DocumentSchema::uniquePromisedFileNamesForDocumentEntities({a, a}, false),
              (QStringList{u"Invoices/Acme.pdf"_qs, u"Invoices/Acme 1.pdf"_qs}));
    EXPECT_EQ(a->promisedFileName(), u"Invoices/Acme 1.pdf"_qs);
    EXPECT_EQ(b->promisedFileName(), u"Invoices/Acme.pdf"_qs) << "not in the last batch: its template name";

    // Names that differ only in case would overwrite each other on many targets.
    SettingsSchema::zqSingleton(moc.get())->setValue(u"sTemplateExport"_qs, u"ACME"_qs);
    const QStringList mixed = DocumentSchema::uniquePromisedFileNamesForDocumentEntities({a, b}, true);
    EXPECT_EQ(mixed, (QStringList{u"ACME.pdf"_qs, u"ACME 1.pdf"_qs}));
}
