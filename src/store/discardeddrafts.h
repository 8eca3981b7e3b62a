#pragma once

#include <QString>
#include <QStringList>

/** The runs whose drafts were discarded (the person chose Exit) while another program held the
 *  diary, so that the draft could not be dropped then: the next start drops them before it
 *  offers any draft, and never offers theirs. Kept in a small private file in the per-user data
 *  folder. */
namespace DiscardedDrafts {

/** Notes that the run's draft is discarded. */
bool remember(const QString &owner);

/** The runs noted. */
QStringList all();

/** Forgets the runs whose drafts are gone now. */
void forget(const QStringList &owners);

} // namespace DiscardedDrafts
