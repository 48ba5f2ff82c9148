/*
 * Tests device ids against one pattern, built on the first call and reused.
 */
#include "sync/account/session_store.h"

#include <QRegularExpression>

namespace orvanta {

bool isValidDeviceId(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}$"));
    return pattern.match(text).hasMatch();
}

} // namespace orvanta
