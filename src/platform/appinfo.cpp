#include "platform/appinfo.h"

namespace AppInfo {

QString title()
{
    return QStringLiteral("Quillo 96");
}

} // namespace AppInfo
