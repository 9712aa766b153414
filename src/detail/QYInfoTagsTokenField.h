#pragma once

#include "kit/QYTextField.h"

#include <QStringList>

#include <functional>

class QCompleter;
class QStringListModel;

// The tags of a document as tokens separated by commas; the token being typed is completed from
// the titles the completion source offers for it.
class QYInfoTagsTokenField : public QYTextField
{
    Q_OBJECT
public:
    explicit QYInfoTagsTokenField(QWidget* parent = nullptr);

    QStringList tokens() const;
    void setTokens(const QStringList& tokens);
    // The titles offered for the token being typed.
    std::function<QStringList(const QString& substring)> completionsForSubstring;
    QCompleter* tokenCompleter() const { return m_completer; }
    // Offers the completions of the token being typed.
    void updateCompletions();

private:
    void takeCompletion(const QString& title);

    QCompleter* m_completer = nullptr;
    QStringListModel* m_model = nullptr;
};
