/*
 * Sorts a message's lines into two texts, cutting the marker from each detail line and keeping the
 * lines' order within each text.
 */
#include "MessageDetails.h"

#include <QStringList>

namespace kivo {

MessageParts detailsApart(const QString& message)
{
    static const QString Details = QStringLiteral("Detalhes: ");
    QStringList text;
    QStringList details;
    for (const QString& line : message.split(u'\n')) {
        if (line.startsWith(Details))
            details << line.mid(Details.size());
        else
            text << line;
    }
    return {text.join(u'\n'), details.join(u'\n')};
}

} // namespace kivo
