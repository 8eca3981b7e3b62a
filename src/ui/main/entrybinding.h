#pragma once

#include "store/diarystore.h"

#include <QObject>
#include <QSet>

class DataBar;
class QLabel;
class RichTextBox;

/** Binds the date label and the rich-text box of the entry view to the diary's current record,
 *  and the data bar's buttons to its moves. The controls' edits stay pending until the store
 *  writes them: at Save, or before the current record changes. */
class EntryBinding : public QObject, public PendingEditSource
{
    Q_OBJECT

public:
    EntryBinding(DiaryStore &store, QLabel &entryDate, RichTextBox &entry, DataBar &bar);
    ~EntryBinding() override;

    /** Shows the current record, or empty, read-only controls when none is current. An entry
     *  that cannot be read shows a notice instead; a locked one is read-only. */
    void showCurrent();
    /** Whether the person changed the current record since it was shown: typed into it, or
     *  changed the date of an existing one. A new entry with nothing typed has no change. */
    bool hasTypedChange() const;
    /** Whether the entry view is on the screen. A notice about the entry shown waits for it:
     *  nothing is told over the start-up's windows or another page. */
    void setInView(bool inView);
    /** Enables the data bar's moves as the recordset allows them now, e.g. after a save. */
    void updateMoves();

    /** The notices shown for an entry of a locked diary and for a damaged entry. */
    static QString lockedNotice();
    static QString damagedNotice();
    /** The notice shown once for an entry in the clear in an encrypted diary. */
    static QString unsealedNotice();

    /** Sets the date label's caption; it becomes the pending value of "Entry Date". */
    void setDateCaption(const QString &caption);

    /** What the controls hold for the current record, for a Save. */
    PendingEdit values() const;

    std::optional<PendingEdit> pendingEdit() override;
    void pendingEditWritten() override;

signals:
    /** A move of the data bar failed; the text says why. */
    void moveFailed(const QString &error);
    /** An entry in the clear in an encrypted diary is on the screen, the first time in this run. */
    void unsealedEntryShown(const QString &notice);
    /** The date caption was changed by the person (or for them, by New). */
    void dateCaptionChanged();
    /** The controls show the current record anew, e.g. after a move. */
    void recordShown();

private:
    void move(Result (DiaryStore::*operation)());
    void tellUnsealed();

    DiaryStore &m_store;
    QLabel &m_entryDate;
    RichTextBox &m_entry;
    DataBar &m_bar;
    bool m_dateChanged = false;
    bool m_inView = false;
    QSet<qint64> m_unsealedTold;
};
