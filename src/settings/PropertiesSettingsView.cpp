#include "settings/PropertiesSettingsView.h"

#include "model/SettingsSchema.h"

#include "foundation/Localization.h"

#include <QCheckBox>
#include <QGridLayout>

namespace {

const QStringList kTitles{QStringLiteral("Reference"), QStringLiteral("Title"),    QStringLiteral("Tax"),
                          QStringLiteral("Contact"),   QStringLiteral("Category"), QStringLiteral("Tags"),
                          QStringLiteral("Notes"),     QStringLiteral("Payment"),  QStringLiteral("Banking")};

} // namespace

const QStringList& PropertiesSettingsView::attributes()
{
    static const QStringList list{
        QStringLiteral("sShowReference"), QStringLiteral("sShowTitle"),    QStringLiteral("sShowTax"),
        QStringLiteral("sShowContact"),   QStringLiteral("sShowCategory"), QStringLiteral("sShowTag"),
        QStringLiteral("sShowNotes"),     QStringLiteral("sShowPayment"),  QStringLiteral("sShowBank")};
    return list;
}

PropertiesSettingsView::PropertiesSettingsView(const std::shared_ptr<QYTabrinoLibrary>& library, QWidget* parent)
    : SettingsSection(library, parent)
{
    // Three columns read in order, row by row, as the panes come in the detail.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(8);
    for (qsizetype i = 0; i < attributes().size(); ++i) {
        auto* box = new QCheckBox(lc(kTitles.at(i)), this);
        grid->addWidget(box, int(i / 3), int(i % 3));
        connect(box, &QCheckBox::toggled, this, [this, key = attributes().at(i)](bool on) {
            if (SettingsSchema* record = settings())
                record->setValue(key, on);
        });
        m_toggles.append(box);
    }
    grid->setColumnStretch(3, 1);
    refresh();
}

void PropertiesSettingsView::refresh()
{
    SettingsSchema* record = settings();
    if (!record)
        return;
    for (qsizetype i = 0; i < m_toggles.size(); ++i) {
        QCheckBox* box = m_toggles.at(i);
        const QSignalBlocker blocker(box);
        box->setChecked(record->flagValue(attributes().at(i)).value_or(false));
    }
}
