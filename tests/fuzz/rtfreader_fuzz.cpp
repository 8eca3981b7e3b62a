// Fuzz target for the RTF reader: any input is read into a document, written back as RTF and
// read again. Nothing may crash, hang or leak, what the writer produces must be plain ASCII, and
// what was read back from the writer's RTF is written again byte for byte: an entry shown and
// saved again reopens as it was shown.
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "rtfreader_fuzz";
    static char *argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QTextDocument document;
    RtfReader::read(input, document);
    const QByteArray written = RtfWriter::write(document);
    for (const char byte : written)
        if (static_cast<unsigned char>(byte) >= 0x80)
            std::abort();
    QTextDocument again;
    RtfReader::read(written, again);
    if (again.toPlainText() != document.toPlainText())
        std::abort();
    if (RtfWriter::write(again) != written)
        std::abort();
    return 0;
}
