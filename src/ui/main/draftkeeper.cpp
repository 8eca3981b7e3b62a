#include "ui/main/draftkeeper.h"

#include "platform/prompts.h"
#include "platform/richtextbox.h"
#include "platform/runinstance.h"
#include "store/diarystore.h"
#include "store/discardeddrafts.h"
#include "ui/main/entrybinding.h"

DraftKeeper::DraftKeeper(DiaryStore &store, EntryBinding &binding, RichTextBox &entry, QObject *parent)
    : QObject(parent), m_store(store), m_binding(binding), m_entry(entry)
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(PauseMs);
    m_steady.setSingleShot(true);
    m_steady.setInterval(SteadyMs);
    connect(&m_pause, &QTimer::timeout, this, &DraftKeeper::writeNow);
    connect(&m_steady, &QTimer::timeout, this, &DraftKeeper::writeNow);
    connect(&m_entry, &RichTextBox::textChanged, this, &DraftKeeper::edited);
    connect(&m_binding, &EntryBinding::dateCaptionChanged, this, &DraftKeeper::edited);
}

void DraftKeeper::edited()
{
    // Each keystroke only restarts a timer; the draft is written when typing pauses, and at
    // least every few seconds while it goes on.
    m_pause.start();
    if (!m_steady.isActive())
        m_steady.start();
}

void DraftKeeper::writeNow()
{
    write(false);
}

void DraftKeeper::writeBeforeEnd()
{
    write(true);
}

void DraftKeeper::write(bool wait)
{
    m_pause.stop();
    m_steady.stop();
    if (m_discarded)
        return;
    if (!m_binding.hasTypedChange()) {
        // Typing undone back to what is stored leaves nothing to recover.
        if (m_drafted && m_store.dropDraft())
            m_drafted = false;
        return;
    }
    const std::optional<PendingEdit> edit = m_binding.pendingEdit();
    if (!edit)
        return;
    // Another program writing the diary right now: tried again a moment later.
    if (m_store.writeDraft(*edit, wait))
        m_drafted = true;
    else
        m_pause.start();
}

void DraftKeeper::discard()
{
    m_discarded = true;
    m_pause.stop();
    m_steady.stop();
    // The program ends at once: a diary another program holds busy is not waited for, and the
    // next start drops the draft instead of offering it.
    if (!m_store.dropDraft(false))
        DiscardedDrafts::remember(m_store.draftOwner());
}

QString DraftKeeper::recoveryQuestion(const QString &entryDate)
{
    return QStringLiteral("Quillo 96 ended before your last changes were saved. Recover them?") +
           QStringLiteral("\r\n\r\nEntry Date: ") + entryDate;
}

bool DraftKeeper::offerRecovery(Prompts &prompts, QWidget *parent)
{
    if (!m_store.isOpen() || m_store.isLocked())
        return false;
    // Drafts discarded by an Exit that could not drop them go now.
    const QStringList discarded = DiscardedDrafts::all();
    QStringList dropped;
    for (const QString &owner : discarded) {
        if (m_store.dropDraftOf(owner))
            dropped << owner;
    }
    DiscardedDrafts::forget(dropped);
    for (const Draft &draft : m_store.draftsOfOthers()) {
        // The draft of a run still going is that run's own.
        if (RunInstance::isRunning(draft.owner) || discarded.contains(draft.owner))
            continue;
        if (!prompts.yesNoBox(parent, recoveryQuestion(draft.entryDate))) {
            m_store.dropDraftOf(draft.owner);
            continue;
        }
        // Its record, or a new entry when it was new or its record was deleted meanwhile (a
        // move to a record gone lands on another one: that one is never written over).
        const QByteArray bookmark = DiaryStore::bookmarkOf(draft.recordId);
        Result placed = draft.recordId != 0 && m_store.hasBookmark(bookmark) ? m_store.setBookmark(bookmark)
                                                                            : m_store.addNew();
        if (placed && !m_store.isNewRecord() &&
            (!m_store.current() || m_store.current()->id != draft.recordId))
            placed = m_store.addNew();
        if (!placed) {
            prompts.messageBox(parent, placed.error, MessageStyle::Exclamation);
            return false;
        }
        m_binding.showCurrent();
        // Saved over the entry as it is now, it is refused once when the entry changed since
        // the draft was typed, like any save over another program's change.
        m_store.typedOverVersion(draft.recordVersion);
        // The text goes into the box as a change not yet saved; only Save or a move writes it.
        m_entry.setTextRTF(draft.entry.toUtf8());
        m_entry.setModified(true);
        m_binding.setDateCaption(draft.entryDate);
        // Taken over, it is this run's own draft; should that fail, this run's next draft
        // stands for it, and the old one goes.
        if (m_store.adoptDraft(draft.owner)) {
            m_drafted = true;
        } else {
            writeNow();
            m_store.dropDraftOf(draft.owner);
        }
        emit recovered();
        return true;
    }
    return false;
}
