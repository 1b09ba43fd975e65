/*
 * Cuts text at a literal separator, optionally gathering the pieces of several calls in one list.
 */
#include "core/util/split.h"

namespace orvex {

QStringList split(const QString& text, const QString& separator, QStringList* into) {
    // Handled apart because QString::split would cut at every character for an empty separator.
    const QStringList pieces = separator.isEmpty()
                                   ? QStringList{text}
                                   : text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (!into) return pieces;
    into->append(pieces);
    return *into;
}

}  // namespace orvex
