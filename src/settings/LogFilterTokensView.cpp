#include "settings/LogFilterTokensView.h"

#include "settings/LogFilterTokens.h"

#include "kit/ChipList.h"

#include "foundation/Localization.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

LogFilterTokensView::LogFilterTokensView(Read read, Write write, QWidget* parent)
    : QWidget(parent),
      m_read(std::move(read)),
      m_write(std::move(write)),
      m_chips(new ChipList(lc(QStringLiteral("Add filter string")), lc(QStringLiteral("Add filter string")),
                           lc(QStringLiteral("Remove")), this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(m_chips);
    auto* explanation =
        new QLabel(lc(QStringLiteral("Log lines containing any of these strings will be filtered out")), this);
    explanation->setWordWrap(true);
    explanation->setForegroundRole(QPalette::PlaceholderText);
    QFont caption = explanation->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.9);
    explanation->setFont(caption);
    column->addWidget(explanation);
    connect(m_chips, &ChipList::addRequested, this, [this] { addToken(); });
    connect(m_chips, &ChipList::removeRequested, this, [this](const QString& token) { removeToken(token); });
    refresh();
}

QLineEdit* LogFilterTokensView::entryField() const
{
    return m_chips->entryField();
}

bool LogFilterTokensView::addToken()
{
    const auto joined = LogFilterTokens::addToken(m_read(), entryField()->text());
    if (!joined)
        return false;
    m_write(*joined);
    entryField()->clear();
    refresh();
    return true;
}

void LogFilterTokensView::removeToken(const QString& token)
{
    m_write(LogFilterTokens::removeToken(m_read(), token));
    refresh();
}

QStringList LogFilterTokensView::chipTexts() const
{
    return m_chips->chipTexts();
}

void LogFilterTokensView::refresh()
{
    QList<ChipList::Chip> chips;
    for (const QString& token : LogFilterTokens::shownTokens(m_read()))
        chips.append({token, token});
    m_chips->setChips(chips);
}
