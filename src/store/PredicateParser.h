#pragma once

#include "store/Predicate.h"
#include "store/StoreError.h"

#include <QString>
#include <QVariantList>

// Turns a predicate format text and its arguments into a Predicate tree. Recursive descent over
// a small token list; arguments are substituted as they are met (%K as a key, %@ as a value).
class PredicateParser
{
public:
    PredicateParser(const QString& format, const QVariantList& arguments);
    // The tree; InvalidPredicate for a text that does not parse or nests deeper than
    // Predicate::MaxNesting.
    [[nodiscard]] StoreResult<PredicatePtr> parse();

private:
    struct Token
    {
        enum class Kind {
            End,
            Identifier,
            String,
            Number,
            Operator,
            LParen,
            RParen,
            LBrace,
            RBrace,
            Comma,
            Options,
            KeyArgument,
            ValueArgument
        };
        Kind kind = Kind::End;
        QString text;
        int position = 0;
    };

    // False with m_error set at the first character that starts no token.
    bool tokenize();
    const Token& peek() const { return m_tokens[m_pos]; }
    const Token& next() { return m_tokens[m_pos++]; }
    bool isKeyword(const Token& t, const char* word) const;

    PredicatePtr parseOr();
    PredicatePtr parseAnd();
    PredicatePtr parseNot();
    PredicatePtr parsePrimary();
    PredicatePtr parseComparison();
    bool parseExpression(Predicate::Expression& out);
    bool parseOperator(Predicate::Operator& op, int& options);
    bool takeArgument(QVariant& out);
    PredicatePtr failAt(const Token& t, const QString& what);
    // Opens one level of nesting in the text until the guard goes: `depth` counts parentheses and
    // NOTs open at once (two per condition level in "NOT (a OR NOT (b ...))"), or lists in lists.
    // False and the error past `limit`, so that no text runs the parser's recursion deeper.
    struct Level
    {
        int& depth;
        ~Level() { --depth; }
    };
    [[nodiscard]] bool enterLevel(int& depth, const Token& t, int limit);

    QString m_format;
    QVariantList m_arguments;
    int m_nextArgument = 0;
    QList<Token> m_tokens;
    qsizetype m_pos = 0;
    int m_depth = 0;
    int m_listDepth = 0;
    QString m_error;
};
