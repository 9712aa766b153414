#pragma once

// A real library package opened on one computer, with the library link the panes read their
// library through, and a document to show in the panes.

#include "../library/LibraryFixture.h"

#include "detail/PropertyPane.h"
#include "detail/QYInfoViewController.h"
#include "detail/QYViewControllersListedView.h"

#include "kit/LibraryLink.h"

#include "model/SettingsSchema.h"

#include "foundation/Decimal.h"
#include "foundation/ScopedService.h"
#include "foundation/UserDefaults.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace panestest {

inline Decimal dec(const char* text)
{
    return Decimal::fromString(QString::fromLatin1(text));
}

class PanesFixture : public librarytest::LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        library = open(computerA);
        ASSERT_TRUE(library);
        moc = library->moc().get();
        UserDefaults::standard().setValue(QStringLiteral("Debug"), false);
    }

    void TearDown() override
    {
        UserDefaults::standard().setValue(QStringLiteral("Debug"), false);
        if (library)
            library->close();
        library.reset();
        LibraryFixture::TearDown();
    }

    // Every pane's setting on or off, saved.
    void showAllPanes(bool on)
    {
        SettingsSchema* settings = library->settingsShare();
        ASSERT_TRUE(settings);
        for (const char* key : {"sShowReference", "sShowTitle", "sShowTax", "sShowContact", "sShowCategory", "sShowTag",
                                "sShowNotes", "sShowPayment", "sShowBank"})
            settings->setValue(QString::fromLatin1(key), on);
        ASSERT_TRUE(moc->zqSaveAndHandleError());
    }

    // A receipt in euros, saved.
    DocumentSchema* receipt(const char* title, const char* gross = nullptr)
    {
        DocumentSchema* doc = DocumentSchema::zqMakeDocumentSchema(moc);
        doc->setValue(QStringLiteral("title"), QString::fromLatin1(title));
        doc->setValue(QStringLiteral("currencyCode"), QStringLiteral("EUR"));
        if (gross)
            doc->setValue(QStringLiteral("gross"), QVariant::fromValue(dec(gross)));
        EXPECT_TRUE(moc->zqSaveAndHandleError());
        return doc;
    }

    // Types the text into the field and presses Return, as the user ends editing.
    static void type(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        field->insert(text);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(field, &press);
    }

    // Types the characters one by one, as the keyboard does.
    static void typeKeys(QWidget* widget, const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(widget, &press);
        }
    }

    static void key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(widget, &press);
    }

    template <class Pane>
    static Pane* pane(QYInfoViewController& info, const char* name)
    {
        return dynamic_cast<Pane*>(info.listViewController()->viewControllerNamed(QString::fromLatin1(name)));
    }

    // The values of the document's change records in this computer's transaction files, later
    // records overriding earlier ones.
    QVariantMap sentValues(const QString& uid) const
    {
        QList<QVariantMap> records;
        for (const QVariant& record : recordsOfClient(library->sync()->localClientId()))
            if (record.toMap().value(QStringLiteral("_id")) == uid)
                records << record.toMap();
        // In the order of the record's versions, whatever order the files were found in.
        std::sort(records.begin(), records.end(), [](const QVariantMap& a, const QVariantMap& b) {
            return a.value(QStringLiteral("_v")).toLongLong() < b.value(QStringLiteral("_v")).toLongLong();
        });
        QVariantMap values;
        for (const QVariantMap& map : records)
            for (auto it = map.begin(); it != map.end(); ++it)
                values.insert(it.key(), it.value());
        return values;
    }

    ScopedService<LibraryLink> link{std::make_shared<LibraryLinkTo<QYTabrinoLibrary>>()};
    QYTabrinoLibraryPtr library;
    ManagedObjectContext* moc = nullptr;
};

} // namespace panestest
