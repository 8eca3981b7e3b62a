// Saves entries into a diary in a loop and reports each save that returned, until it is
// killed: "crashsaver DIARY FIRST" writes entries FIRST, FIRST+1, ... and prints "saved N"
// after entry N was stored.
#include "crashcontent.h"
#include "store/diarystore.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc < 3)
        return 2;
    DiaryStore store;
    const Result opened = store.open(QString::fromLocal8Bit(argv[1]));
    if (!opened) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.error));
        return 1;
    }
    for (long number = std::atol(argv[2]);; ++number) {
        if (!store.addNew() || !store.updateRecord(PendingEdit{QString::number(number), crashContent(number)}))
            return 1;
        std::printf("saved %ld\n", number);
        std::fflush(stdout);
    }
}
