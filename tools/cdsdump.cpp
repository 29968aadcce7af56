// cdsdump: shows a data packet file (a saved client dataset such as "LGpack.lg", "MNcust.dat",
// "system.dat" or an update manifest) as a table, or writes it as CSV for cdsmake.

#include "dataset/ClientDataSet.h"
#include "tools/CdsToolIo.h"
#include "tools/DataSetCsv.h"
#include "tools/DataSetTable.h"

#include <QCoreApplication>
#include <QFile>

namespace {

const QString kProgram = "cdsdump";

const char *const kUsage = R"(Usage:
  cdsdump FILE
      Shows the records of the data packet FILE as a table, with each field's
      name and type in the header.
  cdsdump --csv FILE
      Writes the records as CSV with a typed header, which cdsmake turns back
      into the same packet:
        cdsdump --csv LGpack.lg > LGpack.csv
        cdsmake LGpack.csv LGpack.lg
      What the CSV does not carry (column properties beyond width and type,
      pending changes) is named on standard error.
  cdsdump --help
      Shows this text and the CSV form.

Exit status: 0 done, 1 failed, 2 wrong arguments.

)";

const char *const kCsvForm = R"(CSV form (UTF-8, values quoted as RFC 4180 says):
  header cells   name:type[:width][:required|readonly|hidden]...
  types          string:N (N bytes in GBK), widestring:N (N characters),
                 memo[:N], int16, int32, int64, word, autoinc, bool, float,
                 currency, date, time, datetime, bytes:N, varbytes:N, blob[:N]
  values         true/false; yyyy-MM-dd; HH:mm:ss[.zzz];
                 yyyy-MM-dd HH:mm:ss[.zzz]; bytes in hex
  null           an empty cell; "" is an empty text or empty bytes
)";

// Loads the packet, then either renders it as a table or writes its CSV; a DataSetError while
// loading becomes the failure message through cdstool::fail.
int dump(const QString &path, bool asCsv)
{
    ClientDataSet dataSet;
    try {
        dataSet.LoadFromFile(path);
    } catch (const DataSetError &error) {
        return cdstool::fail(kProgram, QString::fromStdString(error.what()));
    }
    if (!asCsv) {
        cdstool::out() << cdstable::render(dataSet);
        return 0;
    }
    const cdscsv::CsvDump dumped = cdscsv::toCsv(dataSet);
    // Each thing the CSV cannot carry goes to standard error as a note, so standard output holds
    // only the CSV that cdsmake reads.
    for (const QString &omission : dumped.omissions)
        cdstool::err() << kProgram << ": " << path << ": note: " << omission << Qt::endl;
    // Flushes whatever the shared text stream holds before raw bytes go to standard output through
    // a second device, so earlier text cannot land after the CSV.
    cdstool::out().flush();
    QFile output;
    // The CSV is written as bytes through a QFile opened on stdout rather than through the text
    // stream; a failed open or a short write both fail the run.
    if (!output.open(stdout, QIODevice::WriteOnly) || output.write(dumped.csv) != dumped.csv.size())
        return cdstool::fail(kProgram, "cannot write standard output");
    return 0;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // An empty result means help was asked for and shown with the usage and the CSV form, which
    // ends the program with status 0.
    const auto arguments = cdstool::argumentsUnlessHelp(application, QString(kUsage) + kCsvForm);
    if (!arguments)
        return 0;
    // One argument that does not start with "--" is the packet file; "--csv" given alone falls
    // through to the usage message.
    if (arguments->size() == 1 && !arguments->first().startsWith("--"))
        return dump(arguments->first(), false);
    if (arguments->size() == 2 && arguments->first() == "--csv")
        return dump(arguments->last(), true);
    // Any other argument shape prints the usage on standard error and returns the usage error
    // status.
    cdstool::err() << kUsage;
    return cdstool::kUsageError;
}
