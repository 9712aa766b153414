#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Makes libraries of the previous generation for tests and benchmarks: a package folder with the
// old store "Database.sqlite" (the old model's tables, one per concrete entity, and the rows added
// here), the document files in "Documents" and "Settings.plist". Rows name the rows they relate to
// by key, as add() returns it.
class OldLibraryMaker
{
public:
    explicit OldLibraryMaker(QString packagePath);

    // A row of `entity` with `values` (attribute name to value); its key.
    qint64 add(const QString& entity, const QVariantMap& values);
    // A document file kept in the package under its storage record's uid.
    void addStoredFile(const QString& uid, const QByteArray& bytes);
    // The storage, its file record and the stored bytes in one: the FileEntity key to relate a
    // document to.
    qint64 addFile(const QString& uid, const QByteArray& bytes, const QVariantMap& storageValues = {});
    void setSettings(const QVariantMap& settings) { m_settings = settings; }

    // Writes the package: the store in a rollback journal (one file, as the old program left it),
    // without the tables named in `leftOutTables` (a store of an older version of the model).
    // False, with a test failure, when anything cannot be written.
    bool write(const QStringList& leftOutTables = {});

    // Runs SQL on a store file; false, with a test failure, when SQLite refuses it.
    static bool runSql(const QString& storePath, const QByteArray& sql);

    const QString& packagePath() const { return m_package; }
    QString storePath() const { return m_package + QStringLiteral("/Database.sqlite"); }

    // The old library of the migration tests: a few documents of every kind, with relations and odd
    // values (see the .cpp for what each row shows).
    static bool makeSample(const QString& packagePath);
    // `documents` documents with a category, a sender, two tags, a tax value and a stored file each,
    // as the benchmark converts them.
    static bool makeLarge(const QString& packagePath, int documents);

private:
    struct Row
    {
        QString entity;
        qint64 key = 0;
        QVariantMap values;
    };
    QString m_package;
    qint64 m_lastKey = 0;
    QList<Row> m_rows;
    QList<QPair<QString, QByteArray>> m_files;
    QVariantMap m_settings;
};

// Every file below `folder` (relative path) with the SHA-256 of its bytes: two equal maps are two
// identical trees.
QMap<QString, QByteArray> folderDigest(const QString& folder);

// A date in UTC from milliseconds since 1970.
QDateTime oldDate(qint64 msecs);
