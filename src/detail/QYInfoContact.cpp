#include "detail/QYInfoContact.h"

#include "detail/QYComboBox.h"
#include "foundation/Localization.h"
#include "model/ContactSchema.h"
#include "model/DocumentSchema.h"

QYInfoContact::QYInfoContact(QObject* parent)
    : RecordPickerPane(QString::fromUtf16(ContactSchema::kEntityName), QStringLiteral("contact"),
                       lc(QStringLiteral("Contact")), 6, parent)
{
}

void QYInfoContact::doSetValue(const QString& text)
{
    DocumentSchema* doc = document();
    if (!doc)
        return;
    const QString title = text.trimmed();
    if (title.isEmpty()) {
        if (!doc->stringValue(QStringLiteral("contact")).isEmpty())
            doc->setValue(QStringLiteral("contact"), QVariant());
        return;
    }
    if (doc->zqContactTitle() == title)
        return;
    doc->zqAssignContactWithTitle(title);
    comboBox()->reloadItems();
}
