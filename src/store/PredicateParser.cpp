/*
 * Turns a format text and its arguments into a tree of Predicate nodes, or into an error. parse()
 * first lets tokenize() cut the whole text into tokens closed by an End token, then descends
 * through parseOr(), parseAnd(), parseNot() and parsePrimary(), from the loosest binding to the
 * tightest, down to single comparisons. The steps share the read position m_pos, the argument
 * counter and m_error; a null pointer or false means failure. Two depth counters bound the
 * recursion, and the nesting of the finished tree is measured once more at the end.
 */
#include "store/PredicateParser.h"

#include "foundation/Decimal.h"

#include <QStringList>

namespace {

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'$' || c == u'#';
}

bool isIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'$';
}

PredicatePtr makeComparison(const Predicate::Expression& left, Predicate::Operator op, int options,
                            const Predicate::Expression& right);

} // namespace

PredicateParser::PredicateParser(const QString& format, const QVariantList& arguments)
    : m_format(format), m_arguments(arguments)
{
}

bool PredicateParser::tokenize()
{
    const QString& s = m_format;
    qsizetype i = 0;
    auto fail = [&](const QString& what) {
        m_error = what + QStringLiteral(" at position %1").arg(i);
        return false;
    };
    while (i < s.size()) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.position = int(i);
        if (c == u'%') {
            if (i + 1 < s.size() && s[i + 1] == u'@') {
                t.kind = Token::Kind::ValueArgument;
            } else if (i + 1 < s.size() && s[i + 1] == u'K') {
                t.kind = Token::Kind::KeyArgument;
            } else {
                return fail(QStringLiteral("unknown format sequence"));
            }
            i += 2;
        } else if (c == u'"' || c == u'\'') {
            const QChar quote = c;
            QString text;
            ++i;
            bool closed = false;
            while (i < s.size()) {
                QChar d = s[i];
                if (d == quote) {
                    closed = true;
                    ++i;
                    break;
                }
                // An escape with no meaning of its own stands for the character itself, which
                // covers the quotes and backslashes that constantText() in Predicate.cpp escapes.
                // A backslash that ends the whole text has nothing to escape and is taken
                // literally, before the string is refused as unterminated.
                if (d == u'\\' && i + 1 < s.size()) {
                    const QChar e = s[i + 1];
                    switch (e.unicode()) {
                    case 'n': text += u'\n'; break;
                    case 't': text += u'\t'; break;
                    case 'r': text += u'\r'; break;
                    case '0': text += QChar(0); break;
                    default: text += e; break;
                    }
                    i += 2;
                    continue;
                }
                text += d;
                ++i;
            }
            if (!closed)
                return fail(QStringLiteral("unterminated string"));
            t.kind = Token::Kind::String;
            t.text = text;
        } else if (c.isDigit() || (c == u'-' && i + 1 < s.size() && (s[i + 1].isDigit() || s[i + 1] == u'.'))
                   || (c == u'.' && i + 1 < s.size() && s[i + 1].isDigit())) {
            // The scan takes a run of number characters without checking its form: 1.2.3 becomes
            // one token, judged later in parseExpression(). A sign continues the number only
            // straight after e or E, so 1e-5 is one token and 5-3 is two.
            qsizetype j = i + 1;
            while (j < s.size()
                   && (s[j].isDigit() || s[j] == u'.' || s[j] == u'e' || s[j] == u'E'
                       || ((s[j] == u'-' || s[j] == u'+') && (s[j - 1] == u'e' || s[j - 1] == u'E'))))
                ++j;
            t.kind = Token::Kind::Number;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (isIdentStart(c)) {
            qsizetype j = i + 1;
            // "key.@count": an operator on the list the key names.
            while (j < s.size() && (isIdentPart(s[j]) || (s[j] == u'@' && s[j - 1] == u'.')))
                ++j;
            t.kind = Token::Kind::Identifier;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c == u'(') {
            t.kind = Token::Kind::LParen;
            ++i;
        } else if (c == u')') {
            t.kind = Token::Kind::RParen;
            ++i;
        } else if (c == u'{') {
            t.kind = Token::Kind::LBrace;
            ++i;
        } else if (c == u'}') {
            t.kind = Token::Kind::RBrace;
            ++i;
        } else if (c == u',') {
            t.kind = Token::Kind::Comma;
            ++i;
        } else if (c == u'[') {
            const qsizetype close = s.indexOf(u']', i);
            if (close < 0)
                return fail(QStringLiteral("unterminated option list"));
            t.kind = Token::Kind::Options;
            t.text = s.mid(i + 1, close - i - 1);
            i = close + 1;
        } else {
            // The first entry that fits wins, so the two-character operators must come before
            // their one-character beginnings; otherwise <= would be read as < followed by =. A
            // single & or | matches nothing and is an error.
            static const QStringList ops = {QStringLiteral("=="), QStringLiteral("!="), QStringLiteral("<>"),
                                            QStringLiteral("<="), QStringLiteral("=<"), QStringLiteral(">="),
                                            QStringLiteral("=>"), QStringLiteral("&&"), QStringLiteral("||"),
                                            QStringLiteral("="),  QStringLiteral("<"),  QStringLiteral(">"),
                                            QStringLiteral("!")};
            bool found = false;
            for (const QString& op : ops)
                if (QStringView(s).mid(i).startsWith(op)) {
                    t.kind = Token::Kind::Operator;
                    t.text = op;
                    i += op.size();
                    found = true;
                    break;
                }
            if (!found)
                return fail(QStringLiteral("unexpected character '%1'").arg(c));
        }
        m_tokens.append(t);
    }
    // The End token lets peek() work after the last real token. The parse methods call next() only
    // on tokens they have recognised, and End is not one of them, so m_pos stays inside the list.
    Token end;
    end.position = int(s.size());
    m_tokens.append(end);
    return true;
}

// Words match in upper or lower case, but only as identifiers: a quoted "AND" and the escaped #and
// are not keywords.
bool PredicateParser::isKeyword(const Token& t, const char* word) const
{
    return t.kind == Token::Kind::Identifier && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Keeps the first message: the innermost method fails first and knows the most, and callers that
// fail after it change nothing here. The null return lets them fail and return in one statement.
PredicatePtr PredicateParser::failAt(const Token& t, const QString& what)
{
    if (m_error.isEmpty())
        m_error = what + QStringLiteral(" at position %1").arg(t.position);
    return nullptr;
}

// The counter goes up even when the limit is passed, so the caller must create its Level guard
// before the call; the guard's destructor takes the count back in both cases. With a limit of 40
// the 40th open parenthesis is accepted and the 41st refused.
bool PredicateParser::enterLevel(int& depth, const Token& t, int limit)
{
    if (++depth <= limit)
        return true;
    failAt(t, QStringLiteral("nested more than %1 levels deep").arg(Predicate::MaxNesting));
    return false;
}

StoreResult<PredicatePtr> PredicateParser::parse()
{
    m_tokens.clear();
    m_pos = 0;
    m_depth = 0;
    m_listDepth = 0;
    m_nextArgument = 0;
    m_error.clear();
    const auto refused = [this] { return Failure{StoreError::make(StoreError::Code::InvalidPredicate, m_error)}; };
    if (!tokenize())
        return refused();
    PredicatePtr result;
    if (peek().kind == Token::Kind::End)
        failAt(peek(), QStringLiteral("empty predicate"));
    else
        result = parseOr();
    // parseOr() stops at the first token it cannot use, so leftovers show up here: a == 1 b == 2
    // fails at position 7, where b starts.
    if (result && peek().kind != Token::Kind::End)
        result = failAt(peek(), QStringLiteral("unexpected text after the predicate"));
    // "a OR b AND (c OR d AND (...))" nests two conditions per parenthesis.
    if (result && result->nesting() > Predicate::MaxNesting) {
        m_error = QStringLiteral("nested more than %1 levels deep").arg(Predicate::MaxNesting);
        result = nullptr;
    }
    if (!result)
        return refused();
    return result;
}

// Operands come from parseAnd(), so AND binds tighter: a OR b AND c becomes an OR of a and (b AND
// c). A chain is collected into one node: a OR b OR c has three children and nesting 1, so long
// chains do not use up the nesting limit.
PredicatePtr PredicateParser::parseOr()
{
    PredicatePtr first = parseAnd();
    if (!first)
        return nullptr;
    QList<PredicatePtr> parts{first};
    while (isKeyword(peek(), "OR") || (peek().kind == Token::Kind::Operator && peek().text == u"||")) {
        next();
        PredicatePtr p = parseAnd();
        if (!p)
            return nullptr;
        parts.append(p);
    }
    return parts.size() == 1 ? first : Predicate::orPredicate(parts);
}

// Works as parseOr() does, one step tighter: in NOT a == 1 AND b == 2 the NOT covers just the
// first comparison, as parseNot() returns before the AND is read.
PredicatePtr PredicateParser::parseAnd()
{
    PredicatePtr first = parseNot();
    if (!first)
        return nullptr;
    QList<PredicatePtr> parts{first};
    while (isKeyword(peek(), "AND") || (peek().kind == Token::Kind::Operator && peek().text == u"&&")) {
        next();
        PredicatePtr p = parseNot();
        if (!p)
            return nullptr;
        parts.append(p);
    }
    return parts.size() == 1 ? first : Predicate::andPredicate(parts);
}

PredicatePtr PredicateParser::parseNot()
{
    if (isKeyword(peek(), "NOT") || (peek().kind == Token::Kind::Operator && peek().text == u"!")) {
        // The guard lives until the recursive call returns, so NOT NOT NOT a == 1 holds three
        // levels open at once. next() both consumes the NOT and supplies the position for the
        // error.
        const Level level{m_depth};
        if (!enterLevel(m_depth, next(), 2 * Predicate::MaxNesting))
            return nullptr;
        PredicatePtr p = parseNot();
        return p ? Predicate::notPredicate(p) : nullptr;
    }
    return parsePrimary();
}

// Parentheses make no node of their own: the inner tree is returned as it is, so they count for
// m_depth but not for Predicate::nesting().
PredicatePtr PredicateParser::parsePrimary()
{
    const Token& t = peek();
    if (t.kind == Token::Kind::LParen) {
        const Level level{m_depth};
        if (!enterLevel(m_depth, next(), 2 * Predicate::MaxNesting))
            return nullptr;
        PredicatePtr inner = parseOr();
        if (!inner)
            return nullptr;
        if (peek().kind != Token::Kind::RParen)
            return failAt(peek(), QStringLiteral("missing ')'"));
        next();
        return inner;
    }
    // The two constant predicates must be caught before parseComparison(), because
    // parseExpression() refuses them as reserved words.
    if (isKeyword(t, "TRUEPREDICATE")) {
        next();
        return Predicate::truePredicate();
    }
    if (isKeyword(t, "FALSEPREDICATE")) {
        next();
        return Predicate::falsePredicate();
    }
    return parseComparison();
}

PredicatePtr PredicateParser::parseComparison()
{
    Predicate::Expression left;
    const Token& start = peek();
    // parseExpression() can fail without a message, when the token starts no expression; the
    // general text is used then. Otherwise failAt() leaves the specific one in place.
    if (!parseExpression(left))
        return failAt(start, m_error.isEmpty() ? QStringLiteral("expected a key or a value") : m_error);
    Predicate::Operator op{};
    int options = 0;
    const Token& opToken = peek();
    if (!parseOperator(op, options))
        return failAt(opToken, QStringLiteral("expected a comparison operator"));
    Predicate::Expression right;
    const Token& rightToken = peek();
    if (!parseExpression(right))
        return failAt(rightToken, m_error.isEmpty() ? QStringLiteral("expected a key or a value") : m_error);
    return makeComparison(left, op, options, right);
}

// %K and %@ draw from one list in the order they stand in the text, also inside braces: %K IN {%@,
// %@} needs three arguments, the key first.
bool PredicateParser::takeArgument(QVariant& out)
{
    if (m_nextArgument >= m_arguments.size())
        return false;
    out = m_arguments.at(m_nextArgument++);
    return true;
}

// Reads one key or value into out. A faulty expression returns false with a message; a token that
// cannot begin one returns false silently and stays unread, and parseComparison() supplies the
// wording.
bool PredicateParser::parseExpression(Predicate::Expression& out)
{
    const Token t = peek();
    switch (t.kind) {
    case Token::Kind::KeyArgument: {
        next();
        QVariant key;
        if (!takeArgument(key)) {
            failAt(t, QStringLiteral("too few arguments for %K"));
            return false;
        }
        if (key.typeId() != QMetaType::QString || key.toString().isEmpty()) {
            failAt(t, QStringLiteral("the argument for %K is not a key"));
            return false;
        }
        out.kind = Predicate::Expression::Kind::KeyPath;
        out.keyPath = key.toString();
        return true;
    }
    case Token::Kind::ValueArgument: {
        next();
        QVariant value;
        if (!takeArgument(value)) {
            failAt(t, QStringLiteral("too few arguments for %@"));
            return false;
        }
        // A QStringList argument is brought into the same form that a list written as {a, b}
        // produces.
        if (value.typeId() == QMetaType::QStringList) {
            QVariantList list;
            for (const QString& s : value.toStringList())
                list.append(s);
            value = list;
        }
        out.kind = Predicate::Expression::Kind::Constant;
        out.constant = value;
        return true;
    }
    case Token::Kind::String:
        next();
        out.kind = Predicate::Expression::Kind::Constant;
        out.constant = t.text;
        return true;
    case Token::Kind::Number: {
        next();
        out.kind = Predicate::Expression::Kind::Constant;
        bool ok = false;
        // Whole numbers that fit 64 bits become qint64; 1.5, 1e3 and 9223372036854775808 fail this
        // conversion and go on to Decimal.
        const qint64 i = t.text.toLongLong(&ok);
        if (ok) {
            out.constant = i;
            return true;
        }
        const Decimal d = Decimal::fromString(t.text);
        if (d.isNaN()) {
            failAt(t, QStringLiteral("malformed number '%1'").arg(t.text));
            return false;
        }
        out.constant = QVariant::fromValue(d);
        return true;
    }
    case Token::Kind::LBrace: {
        const Level level{m_listDepth};
        if (!enterLevel(m_listDepth, next(), Predicate::MaxNesting))
            return false;
        QVariantList list;
        // {} is a valid empty list. After a comma another element must follow: in {1, }
        // parseExpression() meets the closing brace and returns false.
        if (peek().kind != Token::Kind::RBrace) {
            for (;;) {
                Predicate::Expression element;
                const Token& et = peek();
                if (!parseExpression(element))
                    return false;
                if (element.kind != Predicate::Expression::Kind::Constant) {
                    failAt(et, QStringLiteral("a list holds values only"));
                    return false;
                }
                list.append(element.constant);
                if (peek().kind == Token::Kind::Comma) {
                    next();
                    continue;
                }
                break;
            }
        }
        if (peek().kind != Token::Kind::RBrace) {
            failAt(peek(), QStringLiteral("missing '}'"));
            return false;
        }
        next();
        out.kind = Predicate::Expression::Kind::Constant;
        out.constant = list;
        return true;
    }
    case Token::Kind::Identifier: {
        // The literal words are matched before keys, so a key with such a name has to be written
        // as #no or passed through %K.
        if (isKeyword(t, "TRUE") || isKeyword(t, "YES")) {
            next();
            out.kind = Predicate::Expression::Kind::Constant;
            out.constant = true;
            return true;
        }
        if (isKeyword(t, "FALSE") || isKeyword(t, "NO")) {
            next();
            out.kind = Predicate::Expression::Kind::Constant;
            out.constant = false;
            return true;
        }
        if (isKeyword(t, "NIL") || isKeyword(t, "NULL")) {
            next();
            out.kind = Predicate::Expression::Kind::Constant;
            out.constant = QVariant();
            return true;
        }
        static const char* const reserved[] = {"AND",      "OR",   "NOT", "BEGINSWITH",    "ENDSWITH",
                                               "CONTAINS", "LIKE", "IN",  "TRUEPREDICATE", "FALSEPREDICATE"};
        // The token is left unread and no message is set, so title == AND is reported as a missing
        // key or value at the AND.
        for (const char* word : reserved)
            if (isKeyword(t, word))
                return false;
        QString key = t.text;
        if (key.startsWith(u'#'))
            key.remove(0, 1); // "#key" escapes a reserved word used as a key
        // The check runs after the # is gone, so a lone # counts as an empty key; a. and a..b are
        // refused as well.
        if (key.isEmpty() || key.endsWith(u'.') || key.contains(QStringLiteral("..")) || key.startsWith(u'$')) {
            failAt(t, QStringLiteral("malformed key '%1'").arg(t.text));
            return false;
        }
        next();
        out.kind = Predicate::Expression::Kind::KeyPath;
        out.keyPath = key;
        return true;
    }
    default: return false;
    }
}

// Consumes the operator only once it is recognised. &&, || and ! are Operator tokens too but
// compare nothing, so they return false and stay unread.
bool PredicateParser::parseOperator(Predicate::Operator& op, int& options)
{
    const Token t = peek();
    using Op = Predicate::Operator;
    if (t.kind == Token::Kind::Operator) {
        const QString& s = t.text;
        if (s == u"=" || s == u"==")
            op = Op::Equal;
        else if (s == u"!=" || s == u"<>")
            op = Op::NotEqual;
        else if (s == u"<")
            op = Op::Less;
        else if (s == u"<=" || s == u"=<")
            op = Op::LessOrEqual;
        else if (s == u">")
            op = Op::Greater;
        else if (s == u">=" || s == u"=>")
            op = Op::GreaterOrEqual;
        else
            return false;
    } else if (isKeyword(t, "BEGINSWITH")) {
        op = Op::BeginsWith;
    } else if (isKeyword(t, "ENDSWITH")) {
        op = Op::EndsWith;
    } else if (isKeyword(t, "CONTAINS")) {
        op = Op::Contains;
    } else if (isKeyword(t, "LIKE")) {
        op = Op::Like;
    } else if (isKeyword(t, "IN")) {
        op = Op::In;
    } else {
        return false;
    }
    next();
    options = 0;
    if (peek().kind == Token::Kind::Options) {
        const Token o = next();
        // Letters add up as flags: [cd] gives 1 | 2 = 3, order and repeats make no difference, and
        // [] gives 0.
        for (QChar c : o.text) {
            if (c == u'c' || c == u'C')
                options |= Predicate::CaseInsensitive;
            else if (c == u'd' || c == u'D')
                options |= Predicate::DiacriticInsensitive;
            else if (c == u'n' || c == u'N' || c == u'l' || c == u'L')
                continue; // normalized / locale: no effect on these comparisons
            else {
                failAt(o, QStringLiteral("unknown comparison option '%1'").arg(c));
                return false;
            }
        }
    }
    return true;
}

namespace {

// Goes through comparisonOf(), so a parsed 5 < amount is stored as amount > 5, just like a
// comparison built in code.
PredicatePtr makeComparison(const Predicate::Expression& left, Predicate::Operator op, int options,
                            const Predicate::Expression& right)
{
    return Predicate::comparisonOf(left, op, options, right);
}

} // namespace
