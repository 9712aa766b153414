#include "detail/QYInfoTags.h"

#include "detail/QYInfoTagsTokenField.h"
#include "detail/ZqTagsTransformer.h"
#include "foundation/Localization.h"
#include "model/AttributeKeys.h"
#include "model/DocumentSchema.h"
#include "model/TagSchema.h"

#include <QVBoxLayout>

QYInfoTags::QYInfoTags(QObject* parent) : PropertyPane(parent)
{
    // The tags are looked up in the shown document's own context.
    m_transformer = std::make_unique<ZqTagsTransformer>([this] { return context(); });
}

QYInfoTags::~QYInfoTags() = default;

void QYInfoTags::buildView(QWidget* view)
{
    QVBoxLayout* layout = paneLayout(view, lc(QStringLiteral("Tags")));
    m_field = new QYInfoTagsTokenField(view);
    m_field->setProperty("tag", 8);
    m_field->completionsForSubstring = [this](const QString& substring) { return completions(substring); };
    layout->addWidget(m_field);
    layout->addStretch(1);
    view->setFixedHeight(m_field->paneHeight());
    connect(m_field, &QYInfoTagsTokenField::heightChanged, view, [view](int height) { view->setFixedHeight(height); });
    connect(m_field, &QYInfoTagsTokenField::editingFinished, this, &QYInfoTags::commit);
}

QStringList QYInfoTags::completions(const QString& substring) const
{
    return m_transformer->completions(substring);
}

void QYInfoTags::documentChanged()
{
    showTags();
    observe({attr::tagsJson}, [this] { showTags(); });
}

void QYInfoTags::showTags()
{
    m_field->setTokens(document() ? ZqTagsTransformer::titles(document()->zqTags()) : QStringList());
}

void QYInfoTags::commit()
{
    DocumentSchema* doc = document();
    if (!doc)
        return;
    const QList<TagSchema*> tags = m_transformer->records(m_field->tokens());
    QStringList uids;
    for (const TagSchema* tag : tags)
        uids << tag->uid();
    QStringList current = doc->zqTagsUIDList();
    QStringList wanted = uids;
    current.sort();
    wanted.sort();
    wanted.removeDuplicates();
    if (current != wanted) {
        doc->setZqTags(tags);
        saveEdit();
    }
    showTags();
}
