#pragma once

#include <QWidget>

#include <functional>

class ChipList;
class QLineEdit;

// The log filter strings as removable chips, sorted, followed by a field in which a string is
// added (Return or the add button), and a line that says what the strings do. The strings live in
// one text that the view reads and writes through the two functions it is given.
class LogFilterTokensView : public QWidget
{
    Q_OBJECT
public:
    using Read = std::function<QString()>;
    using Write = std::function<void(const QString&)>;
    LogFilterTokensView(Read read, Write write, QWidget* parent = nullptr);

    QLineEdit* entryField() const;
    // Adds what is typed; false when it is empty or already there (the text stays).
    bool addToken();
    void removeToken(const QString& token);
    QStringList chipTexts() const;
    void refresh();

private:
    Read m_read;
    Write m_write;
    ChipList* m_chips;
};
