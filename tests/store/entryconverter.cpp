// Encrypts the entries of a diary, or decrypts them when they are encrypted, so that a test
// can kill it in the middle: "entryconverter DIARY PASSPHRASE" prints "converting" when the
// work on the entries begins and "done" when it was committed.
#include "store/diarystore.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc < 3)
        return 2;
    const QString passPhrase = QString::fromLocal8Bit(argv[2]);
    DiaryStore store;
    Result result = store.open(QString::fromLocal8Bit(argv[1]));
    if (result && store.isEncrypted())
        result = store.unlock(passPhrase);
    if (!result) {
        std::fprintf(stderr, "%s\n", qPrintable(result.error));
        return 1;
    }
    const DiaryStore::Progress progress = [](qint64 done, qint64) {
        if (done == 0) {
            std::printf("converting\n");
            std::fflush(stdout);
        }
        return true;
    };
    result = store.isEncrypted() ? store.decryptEntries(progress) : store.encryptEntries(passPhrase, progress);
    if (!result) {
        std::fprintf(stderr, "%s\n", qPrintable(result.error));
        return 1;
    }
    std::printf("done\n");
    return 0;
}
