#pragma once

#include "pdf/Image.h"
#include "pdf/SmartFoundContent.h"
#include "pdf/SmartPDFPage.h"
#include "pdf/SmartPDFSqueezeMode.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The edit record of one page of the editable PDF model: what the page was made from (a page of a
// source document, or an image such as a scan), what is known of it (its recognised text) and
// what is to be done to it (size reduction, rotation). A page is regenerated from its record, and
// the record's id stays when it is, so operations find a record's page by the id.
//
// A value: copies are independent, except that they share the original page object, which the
// record never changes.
struct SmartPDFPageMeta
{
    // A record with a new id, fresh, made from nothing yet.
    SmartPDFPageMeta();

    QString id; // 36 characters, upper-case hexadecimal with hyphens
    // Not yet inserted into a model: the original page's state is still to be recorded.
    bool fresh = true;
    SmartPDFPage::Ptr originalPage;
    int originalPageRotation = 0;
    // Annotations put on every page generated from the record, in order; nothing is no list.
    std::optional<QList<PdfAnnotation>> originalAnnotations;
    // The source image of a page made from an image; wins over `originalPage`.
    std::optional<Image> originalImage;
    std::optional<SmartFoundPage> foundPage;
    SqueezeModeRef squeeze;
    int rotation = 0;     // added to a generated page's own rotation; not brought into 0..359
    int textRotation = 0; // of the recognised text against the original page's upright position
    std::optional<Image> thumbnailImage;

    // On a fresh record with an original page: records whether that page has text and its
    // rotation. Clears `fresh` in every case.
    void prepareForInsertion();
    // The text layer upright with the page as it is shown.
    void setTextRotationTop() { textRotation = originalPageRotation + rotation; }

    // Whether the original page has text, as recorded for it.
    bool originalPageHasText() const;
    void setOriginalPageHasText(bool hasText) { m_originalPageHasText = hasText; }
    // Recorded as the original page tells when first asked: a loaded document's pages are not
    // all read for their text at once, which for a long document holds the load for a minute.
    void recordOriginalPageHasTextLater() { m_originalPageHasText.reset(); }

private:
    std::optional<bool> m_originalPageHasText = false;
};

// Whether a page has a text layer: its text, trimmed, is not empty.
bool pageHasText(const SmartPDFPage& page);
