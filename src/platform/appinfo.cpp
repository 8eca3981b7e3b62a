/*
 * Supplies the fixed title and the version compiled in as QUILLO_VERSION.
 */
#include "platform/appinfo.h"

namespace AppInfo {

QString title()
{
    return QStringLiteral("Quillo 96");
}

QString version()
{
    return QStringLiteral(QUILLO_VERSION);
}

} // namespace AppInfo
