#pragma once

#include <QString>

/** Field instructions of the kind hyperlinks are written as: HYPERLINK "target" with its
 *  switches. Inside an instruction a backslash starts a switch, so a backslash or quote in a
 *  target is escaped with a backslash. */
namespace RtfField {

/** The target of a HYPERLINK instruction ("#name" for a link to a bookmark); empty for any
 *  other instruction. */
QString hyperlinkTarget(QStringView instruction);

/** The instruction that links to the target. */
QString hyperlinkInstruction(const QString &target);

} // namespace RtfField
