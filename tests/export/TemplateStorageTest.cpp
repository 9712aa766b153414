/*
 * Checks how export templates, lists of literal texts and tokens, are turned into a stored string
 * and read back. Templates pass through zqTabrinoDataSerialize into base64 text holding a keyed
 * archive, and come back through zqTemplateUnserialize, which also reads an earlier form made of
 * JSON. Other tests build archives by hand to see how old, foreign and damaged data is treated. A
 * Python script decodes the stored string as well, so the format is checked apart from the code
 * that wrote it. Templates are compared through described(), as readable text.
 */
#include "export/token/TemplateStorage.h"
#include "export/token/QYToken.h"

#include "foundation/KeyedArchive.h"
#include "foundation/MuraLog.h"
#include "support/LogCapture.h"
#include "support/MainLoop.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Mixes texts with tokens, with and without an option, and has a title with a letter outside
// ASCII. The test with the Python reader expects 7 elements and looks at positions 0, 3 and 5, so
// a change of the order here has to be followed there.
TokenTemplate sampleTemplate()
{
    return {QStringLiteral("RE-"),
            QYToken::make(QStringLiteral("QYTokenDate"), QStringLiteral("Datum"), QStringLiteral("date"),
                          QStringLiteral("year")),
            QStringLiteral("/"),
            QYToken::make(QStringLiteral("QYTokenCounter"), QStringLiteral("Zähler"), QStringLiteral("counter"),
                          QStringLiteral("4")),
            QStringLiteral(" "),
            QYToken::make(QStringLiteral("QYTokenNet"), QStringLiteral("Netto"), QStringLiteral("net")),
            QYToken::make(QStringLiteral("QYToken"), QStringLiteral("Titel"), QStringLiteral("title"))};
}

// Elements as comparable text: literal texts as they are, tokens as kind, title, key and option.
QStringList described(const TokenTemplate& tokenTemplate)
{
    // The tokens are shared pointers, and comparing those would compare addresses, so their
    // contents are written out.
    QStringList out;
    for (const TemplateElement& element : tokenTemplate) {
        if (const auto* text = std::get_if<QString>(&element)) {
            out << QStringLiteral("text:") + *text;
        } else {
            const auto& t = std::get<std::shared_ptr<QYToken>>(element);
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(t->className(), t->title(), t->key(), t->option().value_or(QStringLiteral("<none>")));
        }
    }
    return out;
}

TEST(TemplateStorage, ATemplateComesBackAsItWasStored)
{
    // The stored string is base64 without padding or line breaks. Four characters carry three
    // bytes, so a remainder of 2 or 3 characters carries one or two more bytes, while a single one
    // has only 6 bits and cannot occur.
    const QString stored = zqTabrinoDataSerialize(sampleTemplate());
    EXPECT_FALSE(stored.contains(QLatin1Char('=')));
    EXPECT_FALSE(stored.contains(QLatin1Char('\n')));
    EXPECT_NE(stored.size() % 4, 1);
    const auto decoded = zqTemplateUnserialize(stored);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(described(*decoded), described(sampleTemplate()));

    // The URL-safe alphabet reads the same.
    QString urlSafe = stored;
    // The URL-safe alphabet differs in just these two characters: - stands for + and _ for /.
    urlSafe.replace(QLatin1Char('+'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('_'));
    ASSERT_TRUE(zqTemplateUnserialize(urlSafe));
    EXPECT_EQ(described(*zqTemplateUnserialize(urlSafe)), described(sampleTemplate()));
}

TEST(TemplateStorage, WhatDoesNotDecodeGivesNothing)
{
    // Has to exist before the calls whose messages it counts.
    testsupport::LogCapture log;
    EXPECT_FALSE(zqTabrinoDataUnserialize(QString()));
    EXPECT_FALSE(zqTabrinoDataUnserialize(QStringLiteral("Y"))); // length mod 4 of 1
    EXPECT_FALSE(zqTabrinoDataUnserialize(QStringLiteral("***")));
    EXPECT_EQ(log.count(QStringLiteral("Error unserializing"), MuraLog::Warning), 0) << "damaged base64 is silent";

    // An archive of a class no template holds is refused with a message.
    auto foreign = KeyedArchive::makeObject({QStringLiteral("NSURL"), QStringLiteral("NSObject")});
    // The foreign object is put inside an array, so the root is of a class that templates do use
    // and the refusal has to come from looking at the elements.
    foreign->fields = {{QStringLiteral("NS.relative"), QStringLiteral("file:///etc/passwd")}};
    QByteArray bytes = KeyedArchive::write(KeyedArchive::makeArray({foreign})).toBase64();
    EXPECT_FALSE(zqTabrinoDataUnserialize(QString::fromLatin1(bytes)));
    // The count covers the calls since the capture began, so 1 means that this archive alone was
    // reported. It is taken before the next call, which may log too.
    EXPECT_EQ(log.count(QStringLiteral("Error unserializing tabrino data"), MuraLog::Warning), 1);
    // Not an archive at all.
    EXPECT_FALSE(zqTabrinoDataUnserialize(QString::fromLatin1(QByteArray("bplist00garbage").toBase64())));
}

TEST(TemplateStorage, TokensOfOlderArchivesAndTheEarlierFormAreRead)
{
    // A token archived under the contact's former key and without a title.
    auto old = KeyedArchive::makeObject({QStringLiteral("QYToken"), QStringLiteral("NSObject")});
    // Only the key is given. The missing title is filled with "Test", the missing option stays
    // without a value, and the former key sender.title comes back as contact.title.
    old->fields = {{QStringLiteral("key"), QStringLiteral("sender.title")}};
    const auto single = zqTabrinoDataUnserialize(QString::fromLatin1(KeyedArchive::write(old).toBase64()));
    ASSERT_TRUE(single);
    // Here the archive's root is a token and not an array. std::get throws if the result holds
    // another type, which also fails the test.
    const auto& token = std::get<std::shared_ptr<QYToken>>(*single);
    EXPECT_EQ(token->key(), QStringLiteral("contact.title"));
    EXPECT_EQ(token->title(), QStringLiteral("Test"));
    EXPECT_EQ(token->option(), std::nullopt);

    // The base64 JSON list libraries were written with before.
    const QByteArray earlier =
        R"(["RE-",{"key":"counter","option":"3","title":"Counter","token":"QYTokenCounter"},{"key":"date","title":"Date","token":"QYTokenDate"}])";
    // The same function reads both forms, so a caller need not know which one is stored. In the
    // JSON, a plain string is a text and an object is a token whose class stands under "token";
    // the second object has no option and is expected without one.
    const auto decoded = zqTemplateUnserialize(QString::fromLatin1(earlier.toBase64(QByteArray::OmitTrailingEquals)));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(described(*decoded),
              (QStringList{QStringLiteral("text:RE-"), QStringLiteral("QYTokenCounter|Counter|counter|3"),
                           QStringLiteral("QYTokenDate|Date|date|<none>")}));
}

TEST(TemplateStorage, ACopyKeepsKindTitleKeyAndOption)
{
    // The option is filled so that a copy that lost it would show.
    const auto original = QYToken::make(QStringLiteral("QYTokenTax"), QStringLiteral("Steuer"), QStringLiteral("tax"),
                                        QStringLiteral("original"));
    const auto copy = original->copy();
    ASSERT_TRUE(copy);
    // Two different addresses: the copy is an object of its own and not a second pointer to the
    // first. The class must stay QYTokenTax and not fall back to the base class.
    EXPECT_NE(copy.get(), original.get());
    EXPECT_EQ(copy->className(), QStringLiteral("QYTokenTax"));
    EXPECT_EQ(copy->title(), original->title());
    EXPECT_EQ(copy->key(), original->key());
    EXPECT_EQ(copy->option(), original->option());
}

// Another reader of the format (Python's plistlib) sees the keyed-archive layout with the token
// classes and their fields.
TEST(TemplateStorage, ASecondReaderSeesTheKeyedArchiveLayout)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    const QString stored = zqTabrinoDataSerialize(sampleTemplate());
    // The stored string has no padding, so the script adds it: a length of 10 gives -10 % 4 = 2
    // equals signs. A keyed archive is a flat list in which objects refer to each other by number;
    // resolve() follows these numbers from the root and rebuilds the nesting, with "$null"
    // becoming JSON null.
    const char* script = R"PY(
import base64, json, plistlib, sys
text = sys.stdin.read().strip()
data = base64.b64decode(text + "=" * (-len(text) % 4))
archive = plistlib.loads(data)
objects = archive["$objects"]
def resolve(uid):
    obj = objects[uid.data]
    if isinstance(obj, str):
        return None if obj == "$null" else obj
    cls = objects[obj["$class"].data]
    if "NS.objects" in obj:
        return {"class": cls["$classname"], "items": [resolve(u) for u in obj["NS.objects"]]}
    return {"class": cls["$classname"], "classes": cls["$classes"],
            "fields": {k: resolve(v) for k, v in obj.items() if k != "$class"}}
print(json.dumps({"archiver": archive["$archiver"], "version": archive["$version"],
                  "root": resolve(archive["$top"]["root"])}))
)PY";
    QProcess process;
    process.start(python, {QStringLiteral("-c"), QString::fromUtf8(script)});
    ASSERT_TRUE(process.waitForStarted());
    process.write(stored.toLatin1());
    // The script reads its input up to the end, so it would wait forever if the channel stayed
    // open.
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(testsupport::kWaitLimitMs));
    // An error in the script stops the test here with Python's own message, before its missing
    // output is read as JSON.
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QJsonObject answer = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    EXPECT_EQ(answer[QStringLiteral("archiver")].toString(), QStringLiteral("NSKeyedArchiver"));
    EXPECT_EQ(answer[QStringLiteral("version")].toInt(), 100000);
    const QJsonObject root = answer[QStringLiteral("root")].toObject();
    EXPECT_EQ(root[QStringLiteral("class")].toString(), QStringLiteral("NSArray"));
    const QJsonArray items = root[QStringLiteral("items")].toArray();
    // Asserted, as the positions used below mean nothing in a list of another length.
    ASSERT_EQ(items.size(), 7);
    EXPECT_EQ(items[0].toString(), QStringLiteral("RE-"));
    const QJsonObject counter = items[3].toObject();
    EXPECT_EQ(counter[QStringLiteral("class")].toString(), QStringLiteral("QYTokenCounter"));
    // The class list runs from the token's own class up to its base classes, so NSObject is last
    // and, for the net token below, the parent QYTokenAmount is at position 1.
    EXPECT_EQ(counter[QStringLiteral("classes")].toArray().last().toString(), QStringLiteral("NSObject"));
    const QJsonObject fields = counter[QStringLiteral("fields")].toObject();
    // The letter outside ASCII comes through the archive and the script unchanged.
    EXPECT_EQ(fields[QStringLiteral("title")].toString(), QStringLiteral("Zähler"));
    EXPECT_EQ(fields[QStringLiteral("key")].toString(), QStringLiteral("counter"));
    EXPECT_EQ(fields[QStringLiteral("option")].toString(), QStringLiteral("4"));
    const QJsonObject net = items[5].toObject();
    EXPECT_EQ(net[QStringLiteral("classes")].toArray()[1].toString(), QStringLiteral("QYTokenAmount"));
    // This token was made without an option, and the second reader finds none either.
    EXPECT_TRUE(net[QStringLiteral("fields")].toObject()[QStringLiteral("option")].isNull());
}

} // namespace
