#pragma once

#include <QList>
#include <QWidget>

class FlowLayout;
class QLineEdit;

// An editable list shown as removable chips in rows, followed by a field in which an entry is
// typed; Return or the field's add button asks for it to be added. The owner decides what is
// added and shows the new chips.
class ChipList : public QWidget
{
    Q_OBJECT
public:
    ChipList(const QString& placeholder, const QString& addText, const QString& removeText, QWidget* parent = nullptr);

    struct Chip
    {
        QString key;
        QString text;
    };
    void setChips(const QList<Chip>& chips);
    QStringList chipTexts() const;
    QLineEdit* entryField() const { return m_entry; }

signals:
    void addRequested(const QString& typed);
    void removeRequested(const QString& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_removeText;
    FlowLayout* m_flow;
    QWidget* m_entryBox;
    QLineEdit* m_entry;
    QList<QWidget*> m_chips;
};
