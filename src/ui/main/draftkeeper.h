#pragma once

#include <QObject>
#include <QTimer>

class DiaryStore;
class EntryBinding;
class Prompts;
class QWidget;
class RichTextBox;

/** Keeps what is typed into the entry view, and not yet saved, as a draft in the diary, so
 *  that a crash loses none of it; and offers a draft left by a run that ended without saving
 *  or discarding its edit. Save, moves and Exit mean what they always did: the draft is
 *  dropped with every write of the record and every discard (the store sees to that). */
class DraftKeeper : public QObject
{
    Q_OBJECT

public:
    DraftKeeper(DiaryStore &store, EntryBinding &binding, RichTextBox &entry, QObject *parent = nullptr);

    /** Writes the draft now, when the current record has a change typed into it; drops it
     *  when the change was taken back (undone). When the diary is busy it is tried again a
     *  moment later. */
    void writeNow();
    /** The same, as the program ends: no moment later comes, so it waits for the diary as a
     *  save does. */
    void writeBeforeEnd();

    /** The change not yet saved is discarded on purpose (Exit): its draft goes, and no other
     *  is written in this run. */
    void discard();

    /** Offers the newest draft that a run no longer going left in the diary, one after the
     *  other until one is taken: Yes puts it in the entry view as an unsaved change of its
     *  record (a new entry when the record is gone); No drops it. Whether one was taken. */
    bool offerRecovery(Prompts &prompts, QWidget *parent);

    /** The question asked for a draft of an entry with that date. */
    static QString recoveryQuestion(const QString &entryDate);

    /** How long typing pauses before the draft is written, and the longest it waits while
     *  typing goes on, in milliseconds. */
    static constexpr int PauseMs = 700;
    static constexpr int SteadyMs = 2000;

signals:
    /** A draft was taken: the entry view is to be shown with it. */
    void recovered();

private:
    void edited();
    void write(bool wait);

    DiaryStore &m_store;
    EntryBinding &m_binding;
    RichTextBox &m_entry;
    QTimer m_pause;
    QTimer m_steady;
    bool m_drafted = false;
    bool m_discarded = false;
};
