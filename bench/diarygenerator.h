#pragma once

#include <QString>

/** The path of a diary of the given number of entries of about 2 KB of RTF each, with random
 *  dates; made once per size in a temporary folder that lives as long as the process. */
QString diary(int entries);

/** The pass phrase of the encrypted diaries. */
QString benchPassPhrase();

/** A copy of diary(entries) at a path of its own, its entries encrypted when asked. */
QString diaryCopy(int entries, bool encrypted);

/** A path for a diary of a benchmark's own in the same temporary folder. */
QString benchFile(const QString &name);
