#pragma once

#include <QStringList>

class DocumentSchema;
class SettingsSchema;

// Which property panes the stack shows for a document, in their order: fixed ones, the ones the
// library's settings switch on, the money panes only for receipts, the debug panes with the
// "Debug" user default.
class PaneChoice
{
public:
    struct Settings
    {
        bool showReference = false;
        bool showTitle = false;
        bool showTax = false;
        bool showContact = false;
        bool showCategory = false;
        bool showTag = false;
        bool showNotes = false;
        bool showPayment = false;
        bool showBank = false;
        // Absent flags are off.
        static Settings from(const SettingsSchema& settings);
    };

    static QStringList names(const Settings& settings, bool isReceipt, bool debug);
};
