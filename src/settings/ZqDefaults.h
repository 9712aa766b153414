#pragma once

#include <QString>
#include <QVariant>

class UserDefaults;

// What the panes of the application settings window edit: one property per key of the user
// defaults, read from the store at every call and written to it at once (no OK or Apply). A
// property falls back to the value below only while the store holds neither a value set by the
// user nor a registered one. Main thread.
class ZqDefaults
{
public:
    // Over the program's user defaults, or over the given store (tests).
    ZqDefaults();
    explicit ZqDefaults(UserDefaults& store);

    bool beta() const { return flag(kBeta, false); }
    void setBeta(bool on) { write(kBeta, on); }
    bool reminderActive() const { return flag(kReminderActive, true); }
    void setReminderActive(bool on) { write(kReminderActive, on); }
    // 0: the reminder falls at the beginning of the period; 1: at its end.
    int reminderEndOf() const { return number(kReminderEndOf, 0); }
    void setReminderEndOf(int value) { write(kReminderEndOf, value); }
    // 0: week, 1: month, 2: quarter.
    int reminderPeriod() const { return number(kReminderPeriod, 0); }
    void setReminderPeriod(int value) { write(kReminderPeriod, value); }

    bool tabrinoSyncIgnoreTimeInterval() const { return flag(kSyncIgnoreTimeInterval, false); }
    void setTabrinoSyncIgnoreTimeInterval(bool on) { write(kSyncIgnoreTimeInterval, on); }
    bool tabrinoSyncIgnoreFileChanges() const { return flag(kSyncIgnoreFileChanges, false); }
    void setTabrinoSyncIgnoreFileChanges(bool on) { write(kSyncIgnoreFileChanges, on); }
    bool tabrinoSyncIgnoreWindowActive() const { return flag(kSyncIgnoreWindowActive, false); }
    void setTabrinoSyncIgnoreWindowActive(bool on) { write(kSyncIgnoreWindowActive, on); }

    QString visionLanguage() const;
    void setVisionLanguage(const QString& code) { write(kVisionLanguage, code); }
    bool visionGuessLanguage() const { return flag(kVisionGuessLanguage, true); }
    void setVisionGuessLanguage(bool on) { write(kVisionGuessLanguage, on); }
    bool visionBestRecognition() const { return flag(kVisionBest, true); }
    void setVisionBestRecognition(bool on) { write(kVisionBest, on); }
    bool visionLanguageCorrection() const { return flag(kVisionLangCorrection, true); }
    void setVisionLanguageCorrection(bool on) { write(kVisionLangCorrection, on); }

    QString logFilterExcludeStrings() const;
    // Stores the text, and the log leaves out the lines with one of its strings at once.
    void setLogFilterExcludeStrings(const QString& text);

    static inline const QString kBeta = QStringLiteral("Beta");
    static inline const QString kReminderActive = QStringLiteral("ReminderActive");
    static inline const QString kReminderEndOf = QStringLiteral("ReminderEndOf");
    static inline const QString kReminderPeriod = QStringLiteral("ReminderPeriod");
    static inline const QString kSyncIgnoreTimeInterval = QStringLiteral("SyncIgnoreTimeInterval");
    static inline const QString kSyncIgnoreFileChanges = QStringLiteral("SyncIgnoreFileChanges");
    static inline const QString kSyncIgnoreWindowActive = QStringLiteral("SyncIgnoreWindowActive");
    static inline const QString kVisionLanguage = QStringLiteral("VisionLanguage");
    static inline const QString kVisionGuessLanguage = QStringLiteral("VisionGuessLanguage");
    static inline const QString kVisionBest = QStringLiteral("VisionBest");
    static inline const QString kVisionLangCorrection = QStringLiteral("VisionLangCorrection");
    static inline const QString kLogFilterExcludeStrings = QStringLiteral("LogFilterExcludeStrings");

private:
    bool has(const QString& key) const;
    bool flag(const QString& key, bool fallback) const;
    int number(const QString& key, int fallback) const;
    void write(const QString& key, const QVariant& value);

    UserDefaults& m_store;
};
