#pragma once

#include <QWidget>

class QLabel;

// The right pane of an empty list: a headline, a line below it and a way to the help on importing.
class PlaceholderPane : public QWidget
{
    Q_OBJECT
public:
    explicit PlaceholderPane(QWidget* parent = nullptr);
    void setTexts(const QString& headline, const QString& subline);
    // The help page on importing, in the user's language.
    static QUrl helpUrl(const QString& languageCode);

private:
    QLabel* m_headline;
    QLabel* m_subline;
};
