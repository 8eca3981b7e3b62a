#pragma once

#include <QString>

/** Names the program is known by. */
namespace AppInfo {

/** The application title: the settings store's application name and the title of a message
 *  box that has none of its own. */
QString title();

/** The program's version, set in one place: the project's CMake file. */
QString version();

} // namespace AppInfo
