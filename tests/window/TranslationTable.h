#pragma once

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

// The program's texts of a language as its translation file holds them, each put between `open`
// and `close` (so that a text that went through a translation can be told apart).
inline QHash<QString, QString> translationTable(const char* language, const QString& open = {},
                                                const QString& close = {})
{
    QHash<QString, QString> table;
    QFile file(QStringLiteral(PAPYRANT_RESOURCES_DIR "/translations/papyrant_%1.ts").arg(QLatin1String(language)));
    if (!file.open(QIODevice::ReadOnly))
        return table;
    QXmlStreamReader xml(&file);
    QString source;
    bool numerus = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("message"))
            numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
        else if (xml.name() == QLatin1String("source"))
            source = xml.readElementText();
        // A text with plural forms: the last (the plural of most numbers) stands for it.
        else if ((xml.name() == QLatin1String("translation") && !numerus) || xml.name() == QLatin1String("numerusform"))
            table.insert(source, open + xml.readElementText() + close);
    }
    return table;
}
