#include "foundation/XmlPropertyList.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

TEST(XmlPropertyListTest, RoundTrip)
{
    const QVariantMap value{
        {QStringLiteral("items"), QVariantList{QVariantMap{{QStringLiteral("title"), QStringLiteral("Ä & <b>")},
                                                           {QStringLiteral("gross"), 12.5},
                                                           {QStringLiteral("paid"), true},
                                                           {QStringLiteral("pages"), qlonglong(3)}}}},
        {QStringLiteral("type"), QStringLiteral("tags")}};
    const auto xml = XmlPropertyList::serialize(value);
    ASSERT_TRUE(xml);
    EXPECT_TRUE(xml->contains("<!DOCTYPE plist"));
    const auto back = XmlPropertyList::parse(*xml);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, QVariant(value));
}

TEST(XmlPropertyListTest, RefusesWhatIsNoPlainPropertyList)
{
    QString deep = QStringLiteral("<plist>");
    for (int i = 0; i < 40; ++i)
        deep += QStringLiteral("<array>");
    const QByteArray cases[] = {
        "",
        "<html/>",
        "<plist><dict><string>no key</string></dict></plist>",
        "<!DOCTYPE plist [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><plist><string>&x;</string></plist>",
        "<plist><integer>twelve</integer></plist>",
        deep.toUtf8(),
    };
    for (const QByteArray& xml : cases) {
        const auto read = XmlPropertyList::parse(xml);
        ASSERT_FALSE(read) << xml.left(60).toStdString();
        EXPECT_FALSE(read.error().message.isEmpty());
    }
    EXPECT_FALSE(XmlPropertyList::serialize(QVariant()));
}

} // namespace
