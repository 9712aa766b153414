#pragma once

#include "AckLog.h"

#include <QList>
#include <QSet>
#include <QString>

#include <random>
#include <utility>

class BaseSchema;
class DriverLibrary;

// The random edits of one computer: documents (title, gross, date, notes, tags, moving to and from
// the trash), tags (new, renamed, trashed) and the shared settings. A batch of a few edits is one
// save; every change is logged as an intent before the save and acknowledged once the save's
// transaction is in the package.
class DriverWorkload
{
public:
    DriverWorkload(DriverLibrary& library, AckLog& log, QString name, quint64 seed, QString ackLogPath);

    // Documents get files of up to `maxBytes` attached (0: none), stored in the package as the
    // library stores a document's PDF.
    void attachFiles(int maxBytes) { m_maxAssetBytes = maxBytes; }
    // Trashed tags of this computer are deleted for good now and then: removed from the store.
    void purgeTags(bool purge) { m_purgeTags = purge; }

    // `operations` edits in batches of 1 to `maxBatch`; a read pass after every `readEvery` batches.
    // False (with the reason on stderr) when a save, a write or a read did not complete.
    bool run(int operations, int maxBatch, int readEvery);

private:
    using Change = AckLog::Change;

    void oneOperation(QList<Change>& changes);
    // The version and the writer of the change's key in the store, once its save is out.
    std::pair<qint64, QString> stampOf(const Change& change);
    void createDocument(QList<Change>& changes);
    void editDocument(QList<Change>& changes);
    void toggleTag(QList<Change>& changes);
    void trashDocument(QList<Change>& changes);
    void createTag(QList<Change>& changes);
    void renameTag(QList<Change>& changes);
    void trashTag(QList<Change>& changes);
    // Moves a record into the trash or out of it; false when there is none.
    bool toggleTrash(QList<Change>& changes, const QString& entity, const QSet<QString>& own);
    void editSettings(QList<Change>& changes);
    void attachFile(QList<Change>& changes);
    void purgeTag(QList<Change>& changes);

    BaseSchema* pickRecord(const QString& entity, const QSet<QString>& own, bool liveOnly);
    void note(QList<Change>& changes, const BaseSchema& record, const QString& key);
    void noteValue(QList<Change>& changes, const BaseSchema& record, const QString& key, const QVariant& value);
    QString nextText(const QString& what);
    int uniform(int low, int high);

    DriverLibrary& m_library;
    AckLog& m_log;
    QString m_name;
    quint64 m_seed;
    std::mt19937_64 m_random;
    QSet<QString> m_ownDocuments;
    QSet<QString> m_ownTags;
    qint64 m_counter = 0;
    int m_maxAssetBytes = 0;
    bool m_purgeTags = false;
};
