/*
 * Converts a diary between plain and encrypted entries, or wraps its key anew, and reports the
 * outcome to the person. Saving the options takes two steps: apply() changes the diary and records
 * what it did in a Change, then that Change goes to finish() if the settings were stored, or to
 * undo() if they were not. Nothing else is remembered between the calls. encrypt() stands apart
 * from this: it converts the entries and replaces the older copies in one go.
 */
#include "ui/dialogs/encryptionchange.h"

#include "platform/prompts.h"
#include "platform/workprogress.h"
#include "state/passphraserule.h"
#include "store/diarybackup.h"
#include "store/diarystore.h"

#include <QDateTime>

#include <functional>
#include <memory>

namespace EncryptionChange {
namespace {

// Runs a conversion under the progress dialog and tells its failure. Whether it succeeded.
bool convert(const QString &label, const QString &failure,
             const std::function<Result(const DiaryStore::Progress &)> &conversion, Prompts &prompts,
             QWidget *parent)
{
    // The result is declared outside the inner block so that it outlives the progress dialog,
    // which is destroyed at the end of that block, before a message box can open.
    Result result = Result::success();
    {
        WorkProgress progress(parent, label);
        result = conversion(progress.callback());
    }
    // The failure text ends with a blank because the error's own text is appended to it.
    if (!result)
        prompts.messageBox(parent, failure + result.error, MessageStyle::Exclamation);
    return result.ok;
}

// The conversion shared by encrypt() and apply(). It leaves the older copies alone, so that each
// caller decides when they are replaced. The lambda may capture by reference because convert()
// runs it before returning.
bool encryptEntries(DiaryStore &diary, const QString &passPhrase, Prompts &prompts, QWidget *parent)
{
    return convert(QStringLiteral("Encrypting your entries..."),
                   QStringLiteral("Your entries could not be encrypted; the diary is as it was. "),
                   [&](const DiaryStore::Progress &progress) { return diary.encryptEntries(passPhrase, progress); },
                   prompts, parent);
}

// The copies taken before the entries became encrypted hold them in the clear: they give way
// to a copy of the encrypted diary.
void replaceCopies(DiaryStore &diary, Prompts &prompts, QWidget *parent)
{
    // Stays 0 when there was no copy to replace, and then the person is told nothing. A failure
    // here is told but not returned, since the entries are already encrypted by then.
    int replaced = 0;
    const Result copies = DiaryBackup::replaceAll(diary.path(), QDateTime::currentDateTime(), &replaced);
    if (!copies)
        prompts.messageBox(parent, copiesNotReplacedText() + copies.error, MessageStyle::Exclamation);
    else if (replaced > 0)
        prompts.messageBox(parent, copiesReplacedText(), MessageStyle::Information);
}

} // namespace

bool encrypt(DiaryStore &diary, const QString &passPhrase, Prompts &prompts, QWidget *parent)
{
    // The copies are touched only after the conversion succeeded; after a failure or a cancel the
    // diary is still plain and they are left as they are.
    if (!encryptEntries(diary, passPhrase, prompts, parent))
        return false;
    replaceCopies(diary, prompts, parent);
    return true;
}

QString copiesReplacedText()
{
    return QStringLiteral("Your entries are encrypted. The older copies of your diary in the \"backups\" folder "
                          "held them unencrypted, so they were replaced by a copy of the encrypted diary.");
}

QString copiesNotReplacedText()
{
    // Ends with a blank, as replaceCopies() appends the error to it.
    return QStringLiteral("Your entries are encrypted, but the older copies of your diary in the \"backups\" "
                          "folder, which hold them unencrypted, could not all be replaced. ");
}

bool decrypt(DiaryStore &diary, Prompts &prompts, QWidget *parent)
{
    return convert(QStringLiteral("Decrypting your entries..."),
                   QStringLiteral("Your entries could not be decrypted; the diary is as it was. "),
                   [&](const DiaryStore::Progress &progress) { return diary.decryptEntries(progress); },
                   prompts, parent);
}

bool apply(DiaryStore *diary, const Request &request, Prompts &prompts, QWidget *parent, Change *change)
{
    *change = Change();
    // Without an open diary there is nothing to convert; the next start brings the diary in line.
    if (!diary || !diary->isOpen())
        return true;
    // A locked diary is left alone, yet the save may go on. The message appears only when the
    // request wanted a change: encryption turned off, or a pass phrase given. With encryption on
    // and no pass phrase there is nothing to tell.
    if (diary->isLocked()) {
        if (!request.encrypt || request.passPhrase)
            prompts.messageBox(parent,
                               QStringLiteral("The diary is locked, so its entries stay encrypted under the "
                                              "password they were encrypted with."),
                               MessageStyle::Exclamation);
        return true;
    }
    if (!request.encrypt) {
        if (!diary->isEncrypted())
            return true;
        if (!decrypt(*diary, prompts, parent))
            return false;
        // The kind is set only after the work succeeded, so whenever this function returns false
        // it is still None and undo() has nothing to take back.
        change->kind = Change::Kind::Decrypted;
        return true;
    }
    if (diary->isEncrypted()) {
        // The key follows a pass phrase typed here; the entries stay as they are.
        if (!request.passPhrase)
            return true;
        // Read before the change, because afterwards the diary holds the newly wrapped key and
        // undo() could not get the old one back.
        const QByteArray earlier = diary->wrappedKey();
        const Result changed = diary->changePassPhrase(*request.passPhrase);
        if (!changed) {
            prompts.messageBox(parent,
                               QStringLiteral("The diary's password could not be changed; the diary is as it "
                                              "was. ") + changed.error,
                               MessageStyle::Exclamation);
            return false;
        }
        change->kind = Change::Kind::Rewrapped;
        change->earlierWrappedKey = earlier;
        return true;
    }
    // From here on the diary is open, unlocked and plain, and is to be encrypted. A pass phrase
    // from the request is used as it is; one asked for here must first pass the test against the
    // stored one, or the entries would end up under a password that is not the person's.
    std::optional<QString> passPhrase = request.passPhrase;
    if (!passPhrase) {
        passPhrase = prompts.passwordBox(parent, QStringLiteral("Please enter your password to encrypt your entries."),
                                         QStringLiteral("Encrypt Entries"));
        // Cancelling the question needs no message, but it returns false, so the options are not
        // to be saved either.
        if (!passPhrase)
            return false;
        if (!PassPhraseRule::test(*passPhrase, request.storedPassPhrase)) {
            prompts.messageBox(parent, QStringLiteral("That password is not yours, so no entry was encrypted."),
                               MessageStyle::Exclamation);
            return false;
        }
    }
    // Calls encryptEntries() and not encrypt(): the older copies have to stay until the settings
    // are stored, since undo() may still decrypt the entries.
    if (!encryptEntries(*diary, *passPhrase, prompts, parent))
        return false;
    change->kind = Change::Kind::Encrypted;
    return true;
}

void finish(DiaryStore *diary, const Change &change, Prompts &prompts, QWidget *parent)
{
    // Decrypting or wrapping the key anew leaves the older copies as they are, so those kinds need
    // nothing here.
    if (diary && change.kind == Change::Kind::Encrypted)
        replaceCopies(*diary, prompts, parent);
}

QString undo(DiaryStore *diary, const Change &change, QWidget *parent)
{
    Result undone = Result::success();
    switch (change.kind) {
    // Returns before the diary is used, so a null diary is fine here: apply() reports None for
    // one. The two kinds below that use the pointer need the same open diary that apply() changed.
    case Change::Kind::None:
        return QString();
    case Change::Kind::Decrypted:
        return QStringLiteral(" Your entries were decrypted; the next login encrypts them again.");
    case Change::Kind::Encrypted: {
        // Setting the diary back cannot be cancelled: it must match the settings kept.
        WorkProgress progress(parent, QStringLiteral("Decrypting your entries..."), false);
        undone = diary->decryptEntries(progress.callback());
        if (undone)
            return QStringLiteral(" Your entries were decrypted again, so the diary is as it was.");
        // Reached only when decrypting failed; the error in undone then goes into the last return.
        break;
    }
    case Change::Kind::Rewrapped:
        undone = diary->restoreWrappedKey(change.earlierWrappedKey);
        if (undone)
            return QStringLiteral(" The diary's password was set back, so the diary is as it was.");
        break;
    }
    return QStringLiteral(" The diary could not be set back as it was: ") + undone.error;
}

bool askToUnlock(DiaryStore &diary, const QString &prompt, Prompts &prompts, QWidget *parent)
{
    // A diary that is already unlocked returns true without a question. A wrong pass phrase shows
    // the error and asks again, with no limit on the attempts; only cancelling ends the loop with
    // false.
    while (diary.isLocked()) {
        const std::optional<QString> passPhrase =
            prompts.passwordBox(parent, prompt, QStringLiteral("Locked Diary"));
        if (!passPhrase)
            return false;
        const Result unlocked = diary.unlock(*passPhrase);
        if (!unlocked)
            prompts.messageBox(parent, unlocked.error, MessageStyle::Exclamation);
    }
    return true;
}

} // namespace EncryptionChange
