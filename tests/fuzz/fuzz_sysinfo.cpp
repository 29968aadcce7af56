// libFuzzer target: arbitrary bytes as a system information file.

#include "tests/fuzz/SysInfoFuzzEntry.h"

#include <QtGlobal>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Warnings about broken pictures would drown the fuzzer's own output.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzSysInfo(data, size);
    return 0;
}
