// cdsmake: builds a data packet file from the CSV form that cdsdump --csv writes.

#include "tools/CdsToolIo.h"
#include "tools/DataSetCsv.h"

#include <QCoreApplication>
#include <QSaveFile>

namespace {

const QString kProgram = "cdsmake";

const char *const kUsage = R"(Usage:
  cdsmake CSV OUT
      Writes the data packet OUT from the CSV file CSV: a typed header line
      (name:type[:width][:attribute]..., see cdsdump --help), then one line per
      record. Each problem goes to standard error with its line, and then no
      file is written.
  cdsmake --help
      Shows this text.

Exit status: 0 done, 1 failed, 2 wrong arguments.
)";

// Reads the CSV, converts it to a packet and reports every error, prefixed with the CSV path; if
// any error exists, the program writes nothing and fails.
int make(const QString &csvPath, const QString &outputPath)
{
    const auto csv = cdstool::readFile(kProgram, csvPath);
    if (!csv)
        return cdstool::kFailed;
    const cdscsv::PacketMaking making = cdscsv::packetFromCsv(*csv);
    // Every error is printed before the program decides to fail, so one run shows all problems,
    // not just the first.
    for (const QString &error : making.errors)
        cdstool::err() << csvPath << ":" << error << Qt::endl;
    if (!making.errors.isEmpty())
        return cdstool::kFailed;
    // QSaveFile writes to a temporary file and replaces OUT only on commit, so a failed write
    // leaves any existing OUT as it was.
    QSaveFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly) || output.write(making.packet) != making.packet.size() || !output.commit())
        return cdstool::fail(kProgram, QString("cannot write %1: %2").arg(outputPath, output.errorString()));
    return 0;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const auto arguments = cdstool::argumentsUnlessHelp(application, kUsage);
    if (!arguments)
        return 0;
    // Exactly two arguments, CSV first and OUT second; help is handled before this point by
    // argumentsUnlessHelp.
    if (arguments->size() == 2)
        return make(arguments->first(), arguments->last());
    cdstool::err() << kUsage;
    return cdstool::kUsageError;
}
