/*
 * Checks two transformers that work on stored templates: one decodes the stored text into its
 * elements and encodes them again, the other turns it into a readable line with samples in place
 * of the tokens. Both tests make their stored text with zqTabrinoDataSerialize() from a text and
 * the token of counter().
 */
#include "export/token/QYToken.h"
#include "export/token/QYTokenTransformer.h"
#include "export/token/TemplateStorage.h"
#include "export/token/ZqTemplateTokenTransformer.h"

#include <gtest/gtest.h>

namespace {

// The label has a letter outside ASCII, so the round trip covers such text too.
std::shared_ptr<QYToken> counter()
{
    return QYToken::make(QStringLiteral("QYTokenCounter"), QStringLiteral("Zähler"), QStringLiteral("counter"));
}

TEST(TemplateTransformers, StoredTextAndTemplateBothWays)
{
    const ZqTemplateTokenTransformer transformer;
    const TokenTemplate elements{QStringLiteral("RE "), counter()};
    const QVariant stored = transformer.reverseTransformedValue(QVariant::fromValue(elements));
    ASSERT_EQ(stored.toString(), zqTabrinoDataSerialize(elements));

    const QVariant decoded = transformer.transformedValue(stored);
    ASSERT_EQ(decoded.metaType(), QMetaType::fromType<StoredTemplateValue>());
    const StoredTemplateValue root = decoded.value<StoredTemplateValue>();
    // A stored value can also be a single token, so the kind is checked before the elements are
    // used.
    const auto* back = std::get_if<TokenTemplate>(&root);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2);
    EXPECT_EQ(std::get<QString>(back->at(0)), QStringLiteral("RE "));
    EXPECT_EQ(std::get<std::shared_ptr<QYToken>>(back->at(1))->className(), QStringLiteral("QYTokenCounter"));

    // Nothing and what is no stored text: nothing one way, the empty text the other.
    EXPECT_FALSE(transformer.transformedValue(QVariant()).isValid());
    EXPECT_FALSE(transformer.transformedValue(42).isValid());
    EXPECT_FALSE(transformer.transformedValue(QStringLiteral("x")).isValid());
    EXPECT_EQ(transformer.reverseTransformedValue(QVariant()).toString(), QString());
}

TEST(TemplateTransformers, SampleLineKeepsTheTextsAsTypedAndShowsTheTokensSamples)
{
    const QYTokenTransformer transformer;
    const QString stored = zqTabrinoDataSerialize(TokenTemplate{QStringLiteral("RE "), counter()});
    // The blank that ends the text is kept; the counter shows its sample.
    EXPECT_EQ(transformer.transformedValue(stored).toString(), QStringLiteral("RE ") + counter()->sampleString());
    // With an empty sample the comparison above would pass even if the counter were dropped.
    EXPECT_FALSE(counter()->sampleString().isEmpty());
    EXPECT_FALSE(transformer.transformedValue(QString()).isValid());
    // A single copied token is no template.
    EXPECT_FALSE(transformer.transformedValue(zqTabrinoDataSerialize(*counter())).isValid());
    // The way back does not parse: a sample line cannot be turned into a template again.
    EXPECT_EQ(transformer.reverseTransformedValue(QStringLiteral("as it is")).toString(), QStringLiteral("as it is"));
}

} // namespace
