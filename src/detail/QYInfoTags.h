#pragma once

#include "detail/PropertyPane.h"

#include <memory>

class QYInfoTagsTokenField;
class ZqTagsTransformer;

// The document's tags as tokens; typed titles take the existing tags (ignoring case and accents)
// or make new ones. Saved with the library.
class QYInfoTags : public PropertyPane
{
    Q_OBJECT
public:
    explicit QYInfoTags(QObject* parent = nullptr);
    ~QYInfoTags() override;
    QYInfoTagsTokenField* tokenField() const { return m_field; }
    // The titles offered while `substring` is typed.
    QStringList completions(const QString& substring) const;
    // Takes the tokens of the field into the document.
    void commit();

protected:
    void buildView(QWidget* view) override;
    void documentChanged() override;

private:
    void showTags();

    std::unique_ptr<ZqTagsTransformer> m_transformer;
    QYInfoTagsTokenField* m_field = nullptr;
};
