#pragma once

#include "store/Predicate.h"

#include <QDateTime>
#include <QString>

// The fragments that keep soft-deleted (and, for pick lists, archived) records out of what users
// see; a fetch joins its own conditions after them with " AND ".
inline const QString kNotDeletedPredicate = QStringLiteral("(deleted_ <> TRUE)");
inline const QString kNotDeletedNotArchivedPredicate = QStringLiteral("(deleted_ <> TRUE AND archived <> TRUE)");
// The archive: records put away, not deleted.
inline const QString kArchivedPredicate = QStringLiteral("(deleted_ <> TRUE) AND archived == TRUE");

// Records whose `paymentDate` (when `paymentDateSignificant`) or `date` lies in [start, end).
PredicatePtr betweenDates(const QDateTime& start, const QDateTime& end, bool paymentDateSignificant);
