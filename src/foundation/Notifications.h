#pragma once

#include "foundation/ContentTypes.h"

#include <QString>

// Names of the in-process notifications between the subsystems. Every name equals its own text, so
// code that posts the literal text and code that uses the constant meet on the same notification.
// The notification of a finished sync pass is named by zqInstanceUID() (Identifiers.h).

inline const QString NOTIFICATION_didImportItem = QStringLiteral("NOTIFICATION_didImportItem");
inline const QString NOTIFICATION_didChangeSearchString = QStringLiteral("NOTIFICATION_didChangeSearchString");
inline const QString NOTIFICATION_willUpdateWatchedFoldersList =
    QStringLiteral("NOTIFICATION_willUpdateWatchedFoldersList");
inline const QString NOTIFICATION_didChangeDocumentCount = QStringLiteral("NOTIFICATION_didChangeDocumentCount");
inline const QString NOTIFICATION_shouldCheckDocumentCount = QStringLiteral("NOTIFICATION_shouldCheckDocumentCount");
inline const QString NOTIFICATION_shouldUpdateView = QStringLiteral("NOTIFICATION_shouldUpdateView");
inline const QString NOTIFICATION_shouldUpdateTree = QStringLiteral("NOTIFICATION_shouldUpdateTree");
inline const QString NOTIFICATION_shouldUpdateBadge = QStringLiteral("NOTIFICATION_shouldUpdateBadge");
inline const QString NOTIFICATION_shouldUpdatePDFView = QStringLiteral("NOTIFICATION_shouldUpdatePDFView");
inline const QString NOTIFICATION_shouldSaveDocument = QStringLiteral("NOTIFICATION_shouldSaveDocument");
inline const QString NOTIFICATION_shouldUpdateTableCell = QStringLiteral("NOTIFICATION_shouldUpdateTableCell");
inline const QString NOTIFICATION_shouldSelectDocumentByUID = QStringLiteral("NOTIFICATION_shouldSelectDocumentByUID");
inline const QString NOTIFICATION_shouldOpenTreeItem = QStringLiteral("NOTIFICATION_shouldOpenTreeItem");
inline const QString NOTIFICATION_shouldSelectTreeNode = QStringLiteral("NOTIFICATION_shouldSelectTreeNode");
inline const QString NOTIFICATION_shouldPerformPayment = QStringLiteral("NOTIFICATION_shouldPerformPayment");
inline const QString NOTIFICATION_shouldUpdateTreeCell = QStringLiteral("NOTIFICATION_shouldUpdateTreeCell");
inline const QString NOTIFICATION_showPopover = QStringLiteral("NOTIFICATION_showPopover");
inline const QString NOTIFICATION_didActivateTextField = QStringLiteral("NOTIFICATION_didActivateTextField");
inline const QString NOTIFICATION_didDeactivateTextField = QStringLiteral("NOTIFICATION_didDeactivateTextField");
inline const QString NOTIFICATION_shouldUpdateConfirmButton = QStringLiteral("NOTIFICATION_shouldUpdateConfirmButton");
inline const QString NOTIFICATION_shouldUpdateDashboard = QStringLiteral("NOTIFICATION_shouldUpdateDashboard");
inline const QString NOTIFICATION_shouldUpdateProgressUI = QStringLiteral("NOTIFICATION_shouldUpdateProgressUI");
inline const QString NOTIFICATION_shouldUpdateValueHighlights =
    QStringLiteral("NOTIFICATION_shouldUpdateValueHighlights");
inline const QString NOTIFICATION_updateTreeNodeTitle = QStringLiteral("NOTIFICATION_updateTreeNodeTitle");
