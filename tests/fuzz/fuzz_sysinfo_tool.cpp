// libFuzzer target: arbitrary bytes as a system information file through dump and create.

#include "tests/fuzz/DescriptionFuzzEntry.h"

#include <QtGlobal>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Warnings about broken pictures would drown the fuzzer's own output.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!FuzzSysInfoDescription(data, size))
        std::abort();
    return 0;
}
