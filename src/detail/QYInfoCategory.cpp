#include "detail/QYInfoCategory.h"

#include "detail/QYComboBox.h"
#include "foundation/Localization.h"
#include "model/AttributeKeys.h"
#include "model/CategorySchema.h"
#include "model/DocumentSchema.h"
#include "store/ManagedObjectContext.h"

QYInfoCategory::QYInfoCategory(QObject* parent)
    : RecordPickerPane(QString::fromUtf16(CategorySchema::kEntityName), attr::category, lc(QStringLiteral("Category")),
                       7, parent)
{
}

void QYInfoCategory::doSetValue(const QString& text)
{
    DocumentSchema* doc = document();
    if (!doc || !doc->managedObjectContext())
        return;
    const QString title = text.trimmed();
    if (title.isEmpty() || doc->zqCategoryTitle() == title)
        return;
    BaseSchema* record = doc->assignByTitle(QString::fromUtf16(CategorySchema::kEntityName), title);
    if (auto* category = dynamic_cast<CategorySchema*>(record))
        doc->setValue(attr::category, category->uid());
    doc->managedObjectContext()->zqSaveAndHandleError();
    comboBox()->reloadItems();
}
