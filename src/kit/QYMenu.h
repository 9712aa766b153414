#pragma once

#include <QMenu>

// A menu that translates itself once loaded when its .ui file sets "localize" (or a prefix with
// "localizeprefix"/"prefix", which is recorded).
class QYMenu : public QMenu
{
    Q_OBJECT
public:
    using QMenu::QMenu;

    bool setValueForUndefinedKey(const QString& key, const QVariant& value);
    void awakeFromNib();

    bool localizeFlag() const { return m_localize; }
    QString localizePrefix() const { return m_localizePrefix; }

protected:
    bool event(QEvent* event) override;

private:
    bool m_localize = false;
    QString m_localizePrefix;
};
