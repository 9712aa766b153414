#include "detail/QYInfoTagsTokenField.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QStringListModel>

QYInfoTagsTokenField::QYInfoTagsTokenField(QWidget* parent) : QYTextField(parent)
{
    m_model = new QStringListModel(this);
    m_completer = new QCompleter(m_model, this);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setWidget(this);
    connect(m_completer, qOverload<const QString&>(&QCompleter::activated), this,
            &QYInfoTagsTokenField::takeCompletion);
    connect(this, &QLineEdit::textEdited, this, &QYInfoTagsTokenField::updateCompletions);
}

QStringList QYInfoTagsTokenField::tokens() const
{
    QStringList result;
    for (const QString& part : text().split(u','))
        if (const QString token = part.trimmed(); !token.isEmpty() && !result.contains(token))
            result << token;
    return result;
}

void QYInfoTagsTokenField::setTokens(const QStringList& tokens)
{
    const QString shown = tokens.join(QStringLiteral(", "));
    if (text() != shown)
        setText(shown);
}

void QYInfoTagsTokenField::updateCompletions()
{
    const QString typed = text().section(u',', -1).trimmed();
    const QStringList offered =
        typed.isEmpty() || !completionsForSubstring ? QStringList() : completionsForSubstring(typed);
    m_model->setStringList(offered);
    if (offered.isEmpty()) {
        m_completer->popup()->hide();
        return;
    }
    m_completer->complete();
}

void QYInfoTagsTokenField::takeCompletion(const QString& title)
{
    QStringList parts = text().split(u',');
    parts.last() = (parts.size() > 1 ? QStringLiteral(" ") : QString()) + title;
    setText(parts.join(u','));
}
