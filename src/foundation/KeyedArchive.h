#pragma once

#include "foundation/Result.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <variant>

// Object graphs in the keyed-archive layout that other programs and older libraries write: a
// binary property list with "$archiver", "$version", "$top" and the flat "$objects" table, in
// which objects refer to each other by index and name their class through a class record
// ("$classname", "$classes"). Only what stored values need is modelled: null, texts, arrays and
// objects whose fields are such values. Reading is bounded (size, object count, depth) and takes
// only the classes the caller allows.
class KeyedArchive
{
public:
    struct Array;
    struct Object;
    using Value = std::variant<std::monostate, QString, std::shared_ptr<Array>, std::shared_ptr<Object>>;

    struct Array
    {
        QList<Value> items;
    };
    struct Object
    {
        // The class chain as it is written: the class itself first, its bases after it.
        QStringList classes;
        QList<QPair<QString, Value>> fields;

        QString className() const { return classes.value(0); }
        // The field's value; null when the object has no such field.
        Value field(const QString& key) const;
    };

    enum class Error {
        NotAnArchive,    // not a binary property list of the keyed-archive layout
        Damaged,         // references out of range, cycles, wrong types
        ClassNotAllowed, // an object of a class the caller does not take
        TooLarge,        // past the size, object or depth bounds
    };

    static constexpr qsizetype kMaxBytes = 4 * 1024 * 1024;
    static constexpr int kMaxObjects = 100000;
    static constexpr int kMaxDepth = 64;

    // The archive of `root` (binary property list bytes).
    static QByteArray write(const Value& root);
    // The root object of an archive. `allowedClasses` names the object classes taken besides the
    // arrays and texts, which are always taken ("NSArray", "NSMutableArray", "NSString",
    // "NSMutableString").
    static Result<Value, Error> read(const QByteArray& bytes, const QSet<QString>& allowedClasses);

    static QString errorText(Error error);

    static std::shared_ptr<Object> makeObject(QStringList classes);
    static std::shared_ptr<Array> makeArray(QList<Value> items);
};
