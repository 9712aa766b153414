#include "window/PlaceholderPane.h"

#include "foundation/Localization.h"
#include "kit/QYButton.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

PlaceholderPane::PlaceholderPane(QWidget* parent)
    : QWidget(parent), m_headline(new QLabel(this)), m_subline(new QLabel(this))
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::AlternateBase);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    QFont big = m_headline->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    m_headline->setFont(big);
    for (QLabel* label : {m_headline, m_subline}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto* help = new QYButton(lc(QStringLiteral("How to import documents")), this);
    connect(help, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(helpUrl(QLocale().name().left(2))); });
    layout->addWidget(help, 0, Qt::AlignCenter);
    layout->addStretch();
    setTexts(lc(QStringLiteral("No Documents")), lc(QStringLiteral("Drop PDF files here to import them.")));
}

void PlaceholderPane::setTexts(const QString& headline, const QString& subline)
{
    m_headline->setText(headline);
    m_subline->setText(subline);
}

QUrl PlaceholderPane::helpUrl(const QString& languageCode)
{
    QUrl url(QStringLiteral("https://papyrant.app/%1/help").arg(languageCode == u"de" ? u"de" : u"en"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("ref"), QStringLiteral("papyrant"));
    url.setQuery(query);
    url.setFragment(QStringLiteral("import"));
    return url;
}
