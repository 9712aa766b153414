#pragma once

#include "pdf/SmartPDFDocumentManagerGeneric.h"

#include "EditFixtures.h"
#include "PdfFixtures.h"

#include "foundation/MainThread.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>

namespace editfixtures {

// A PDF of one page per label, each page showing its label as text.
inline QByteArray labelledPdf(const QStringList& labels)
{
    std::vector<std::string> texts;
    for (const QString& label : labels)
        texts.push_back(label.toStdString());
    return fixtures::textPdf(texts);
}

inline SmartPDFDocument::Ptr labelledDocument(const QStringList& labels)
{
    return SmartPDFDocument::fromData(labelledPdf(labels));
}

// The label of each page of the model, from its text layer.
inline QStringList pageLabels(const SmartPDFDocumentManagerGeneric& model)
{
    QStringList labels;
    for (int i = 0; i < model.pdfDoc->pageCount(); ++i)
        labels.append(model.page(i)->string().value_or(QString()).trimmed());
    return labels;
}

// Counts the model's notices of one name.
class NoticeCounter
{
public:
    explicit NoticeCounter(const QString& name)
    {
        m_token = NotificationCenter::defaultCenter().addObserver(name, nullptr, [this](const Notification&) {
            ++count;
            if (!isMainThread())
                ++offMain;
        });
    }
    ~NoticeCounter() { NotificationCenter::defaultCenter().removeObserver(m_token); }
    NoticeCounter(const NoticeCounter&) = delete;
    NoticeCounter& operator=(const NoticeCounter&) = delete;

    std::atomic<int> count{0};
    std::atomic<int> offMain{0};

private:
    int m_token = 0;
};

// A model over labelled pages, with an undo manager.
class ModelTest : public ::testing::Test
{
protected:
    void loadLabels(const QStringList& labels)
    {
        model.undoManager = &undo;
        ASSERT_TRUE(model.load(labelledPdf(labels)));
    }

    UndoManager undo;
    SmartPDFDocumentManagerGeneric model;
};

} // namespace editfixtures
