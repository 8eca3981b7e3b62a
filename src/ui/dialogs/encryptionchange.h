#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class DiaryStore;
class Prompts;
class QWidget;

/** Changes to the encryption of the open diary, carried out with the person: a progress
 *  dialog while the entries are converted (Cancel leaves them as they were), a question for
 *  the password where it is needed, and a message for every failure. */
namespace EncryptionChange {

/** Encrypts every entry under the pass phrase. Whether the entries are encrypted now. The
 *  diary's older copies, which hold the entries in the clear, are then replaced by one copy of
 *  the encrypted diary, and the person is told so. */
bool encrypt(DiaryStore &diary, const QString &passPhrase, Prompts &prompts, QWidget *parent);

/** What the person is told when older copies were replaced, and when they could not be. */
QString copiesReplacedText();
QString copiesNotReplacedText();

/** Decrypts every entry of the unlocked diary. Whether the entries are plain now. */
bool decrypt(DiaryStore &diary, Prompts &prompts, QWidget *parent);

/** What a save of the options asks of the diary's encryption. */
struct Request
{
    /** Entries are to be encrypted: "Encrypt Entries" and "Password Protection" are both on. */
    bool encrypt = false;
    /** The pass phrase in force after the save, when it is known in the clear: typed in the
     *  window, or left in the clear by an earlier release. */
    std::optional<QString> passPhrase;
    /** The stored pass phrase (its digest), to check a pass phrase asked for. */
    QString storedPassPhrase;
};

/** What apply() changed in the diary, for the save of the options to finish or undo. */
struct Change
{
    enum class Kind { None, Encrypted, Decrypted, Rewrapped };
    Kind kind = Kind::None;
    /** The diary's key as it was wrapped before a re-wrap. */
    QByteArray earlierWrappedKey;
};

/** Brings the open diary in line with the request: encrypts or decrypts its entries, or wraps
 *  its key under the new pass phrase; change says which. Whether the options may be saved:
 *  false when the diary could not be changed, which has been told and left the diary as it
 *  was. The older copies of a diary whose entries became encrypted are left to finish(). */
bool apply(DiaryStore *diary, const Request &request, Prompts &prompts, QWidget *parent, Change *change);

/** Once the options are saved: replaces the older copies after the entries became encrypted. */
void finish(DiaryStore *diary, const Change &change, Prompts &prompts, QWidget *parent);

/** When the options could not be saved after all: takes the diary back to how it was where the
 *  stored settings need it (decrypts entries encrypted, sets back a re-wrapped key). Entries
 *  decrypted stay so; the next login encrypts them again as the settings still ask. What the
 *  person is to be told of the diary, beginning with a space. */
QString undo(DiaryStore *diary, const Change &change, QWidget *parent);

/** Asks for the pass phrase of a locked diary until one opens it or the person cancels.
 *  Whether the diary is unlocked. */
bool askToUnlock(DiaryStore &diary, const QString &prompt, Prompts &prompts, QWidget *parent);

} // namespace EncryptionChange
