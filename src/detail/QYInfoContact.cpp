#include "detail/QYInfoContact.h"

#include "detail/QYComboBox.h"
#include "foundation/Localization.h"
#include "model/AttributeKeys.h"
#include "model/ContactSchema.h"
#include "model/DocumentSchema.h"

QYInfoContact::QYInfoContact(QObject* parent)
    : RecordPickerPane(QString::fromUtf16(ContactSchema::kEntityName), attr::contact, lc(QStringLiteral("Contact")), 6,
                       parent)
{
}

void QYInfoContact::doSetValue(const QString& text)
{
    DocumentSchema* doc = document();
    if (!doc)
        return;
    const QString title = text.trimmed();
    if (title.isEmpty()) {
        if (!doc->stringValue(attr::contact).isEmpty())
            doc->setValue(attr::contact, QVariant());
        return;
    }
    if (doc->zqContactTitle() == title)
        return;
    doc->zqAssignContactWithTitle(title);
    comboBox()->reloadItems();
}
