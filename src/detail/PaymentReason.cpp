#include "detail/PaymentReason.h"

#include "foundation/TextUtils.h"

namespace {

const QString& allowedPunctuationAndLetters()
{
    static const QString set = QStringLiteral(".,;:'+-/()?*[]{}~!#%&<>\u00F7=@_$\u00A3\u00B4`\" "
                                              "\u00E0\u00E1\u00E2\u00E4\u00E7\u00E8\u00E9\u00EA\u00EB\u00EC\u00ED"
                                              "\u00EE\u00EF\u00F1\u00F2\u00F3\u00F4\u00F6\u00F9\u00FA\u00FB\u00FC"
                                              "\u00FD\u00DF"
                                              "\u00C0\u00C1\u00C2\u00C4\u00C7\u00C8\u00C9\u00CA\u00CB\u00CC\u00CD"
                                              "\u00CE\u00CF\u00D2\u00D3\u00D4\u00D6\u00D9\u00DA\u00DB\u00DC\u00D1");
    return set;
}

} // namespace

bool PaymentReason::isAllowed(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
        return true;
    return allowedPunctuationAndLetters().contains(c);
}

std::optional<QString> PaymentReason::normalize(const QString& reason)
{
    QString result;
    result.reserve(reason.size());
    for (const QChar c : reason)
        result.append(isAllowed(c) ? c : u' ');
    if (mura::collapse(result).trimmed().isEmpty())
        return std::nullopt;
    return result;
}

QString PaymentReason::collapseLines(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        const QString collapsed = mura::collapse(line).trimmed();
        if (!collapsed.isEmpty())
            lines.append(collapsed);
    }
    return lines.join(u'\n');
}

QStringList PaymentReason::splitInto4Lines(const QString& reason)
{
    QStringList lines(4);
    if (reason.isEmpty())
        return lines;
    const QString text = collapseLines(reason).left(kMaxLength);
    qsizetype index = 0;
    const auto store = [&](const QString& piece) {
        if (index < lines.size())
            lines[index] = piece;
        else
            lines.append(piece);
        ++index;
    };
    for (QString rest : text.split(u'\n')) {
        while (rest.trimmed().size() >= 2) {
            store(rest.left(kLineLength));
            rest = rest.mid(kLineLength);
        }
    }
    return lines;
}
