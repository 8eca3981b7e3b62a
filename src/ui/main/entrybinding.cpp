/*
 * Carries values between the store's current record and the controls. showCurrent fills the
 * controls and clears m_dateChanged; later edits show as the box's modified flag or as
 * m_dateChanged, and pendingEdit reads both to decide what there is to write. pendingEditWritten
 * resets them once the edit is stored. The data bar's buttons go through move, which refills the
 * controls only after a successful move.
 */
#include "ui/main/entrybinding.h"

#include "platform/databar.h"
#include "platform/richtextbox.h"

#include <QLabel>

EntryBinding::EntryBinding(DiaryStore &store, QLabel &entryDate, RichTextBox &entry, DataBar &bar)
    : m_store(store), m_entryDate(entryDate), m_entry(entry), m_bar(bar)
{
    m_store.setPendingEditSource(this);
    connect(&m_bar, &DataBar::firstClicked, this, [this] { move(&DiaryStore::moveFirst); });
    connect(&m_bar, &DataBar::previousClicked, this, [this] { move(&DiaryStore::movePrevious); });
    connect(&m_bar, &DataBar::nextClicked, this, [this] { move(&DiaryStore::moveNext); });
    connect(&m_bar, &DataBar::lastClicked, this, [this] { move(&DiaryStore::moveLast); });
    showCurrent();
}

EntryBinding::~EntryBinding()
{
    // Withdraws the pointer given in the constructor, so the store keeps none to a destroyed
    // object; the store must outlive the binding.
    m_store.setPendingEditSource(nullptr);
}

QString EntryBinding::lockedNotice()
{
    return QStringLiteral("This entry is encrypted and the diary is locked: start again and give the diary's password.");
}

QString EntryBinding::damagedNotice()
{
    return QStringLiteral("This entry is damaged and cannot be read; it is kept as it is unless you write over it.");
}

QString EntryBinding::unsealedNotice()
{
    return QStringLiteral("This entry is not encrypted: it was written by another program.");
}

void EntryBinding::showCurrent()
{
    const std::optional<DiaryRecord> record = m_store.current();
    const EntryState state = record ? record->state : EntryState::Readable;
    m_entryDate.setText(record ? record->entryDate : QString());
    // An entry that cannot be read shows a notice in its empty box, never its stored form.
    m_entry.setTextRTF(record && state == EntryState::Readable ? record->entry.toUtf8() : QByteArray());
    m_entry.setPlaceholderText(state == EntryState::Locked    ? lockedNotice()
                               : state == EntryState::Damaged ? damagedNotice()
                                                              : QString());
    // With no record there is nowhere to keep what would be typed, so nothing can be typed; a
    // locked diary takes no change.
    m_entry.setReadOnly(!record || state == EntryState::Locked);
    m_dateChanged = false;
    updateMoves();
    emit recordShown();
    tellUnsealed();
}

void EntryBinding::setInView(bool inView)
{
    m_inView = inView;
    tellUnsealed();
}

void EntryBinding::tellUnsealed()
{
    // Nothing is marked as told while out of view, so the notice is still due when setInView(true)
    // calls here.
    if (!m_inView)
        return;
    const std::optional<DiaryRecord> record = m_store.current();
    if (record && record->unsealed && !m_unsealedTold.contains(record->id)) {
        // Marked before the signal, so a call made while a receiver handles it does not tell the
        // same entry twice.
        m_unsealedTold.insert(record->id);
        emit unsealedEntryShown(unsealedNotice());
    }
}

void EntryBinding::updateMoves()
{
    m_bar.setMovesEnabled(m_store.canMoveBackwards(), m_store.canMoveForwards());
}

// Marks the date as changed and sets off DraftKeeper's timers, which is why showCurrent writes the
// label directly.
void EntryBinding::setDateCaption(const QString &caption)
{
    m_entryDate.setText(caption);
    m_dateChanged = true;
    emit dateCaptionChanged();
}

bool EntryBinding::hasTypedChange() const
{
    if (!m_store.hasCurrent())
        return false;
    // New sets a date by itself, so on a new entry only typing counts. pendingEdit differs: it
    // returns values for an untouched new entry too.
    return m_entry.isModified() || (m_dateChanged && !m_store.isNewRecord());
}

PendingEdit EntryBinding::values() const
{
    const std::optional<DiaryRecord> record = m_store.current();
    // An unedited text is stored as it was read, byte for byte; only an edit is written anew.
    const bool unedited = record && !m_store.isNewRecord() && !m_entry.isModified();
    // With only the date changed, the new caption goes out with record->entry, not with the box's
    // RTF.
    const QString text = unedited ? record->entry : QString::fromLatin1(m_entry.textRTF());
    return PendingEdit{m_entryDate.text(), text};
}

std::optional<PendingEdit> EntryBinding::pendingEdit()
{
    if (!m_store.hasCurrent())
        return std::nullopt;
    if (!m_store.isNewRecord() && !m_dateChanged && !m_entry.isModified())
        return std::nullopt;
    return values();
}

void EntryBinding::pendingEditWritten()
{
    m_dateChanged = false;
    m_entry.setModified(false);
}

void EntryBinding::move(Result (DiaryStore::*operation)())
{
    const Result moved = (m_store.*operation)();
    if (!moved) {
        // The controls are not refilled here, so typed text stays in the box.
        emit moveFailed(moved.error);
        return;
    }
    showCurrent();
}
