// sysinfo-tool: the operator's tool that writes system information files from a readable
// description, and describes existing ones.

#include "tools/SysInfoDescription.h"
#include "tools/ToolStreams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace {

// Exit statuses as the usage text states them; success returns 0 directly.
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

const char *const kUsage = R"(Usage:
  sysinfo-tool create DESCRIPTION OUT.qv
      Writes the system information file OUT.qv from the text file DESCRIPTION.
      Problems go to standard error, and then no file is written.
  sysinfo-tool dump FILE.qv FOLDER
      Prints the description of FILE.qv and writes the content of each of its
      sections into FOLDER, under the name the description gives it. Save the
      description in FOLDER, and create gives FILE.qv back byte for byte:
        mkdir -p branding
        sysinfo-tool dump sysinfo.qv branding > branding/sysinfo.txt
        sysinfo-tool create branding/sysinfo.txt sysinfo.qv
  sysinfo-tool --help
      Shows this text.

Texts are scrambled with the built-in key, or with the key in the environment
variable ZOR_SCRAMBLE_KEY (16 hex digits) as the programs do.
Exit status: 0 done, 1 failed, 2 wrong arguments.

)";

using toolstreams::err;
using toolstreams::out;

int fail(const QString &message)
{
    err() << "sysinfo-tool: " << message << Qt::endl;
    return kFailed;
}

// Reports the failure itself, so on nullopt callers only return kFailed.
std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QString("cannot read %1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    return file.readAll();
}

// QSaveFile leaves an existing file untouched unless every byte is written and commit succeeds.
// Any failure is reported with the file's errorString.
bool writeFile(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit())
        return true;
    fail(QString("cannot write %1: %2").arg(path, file.errorString()));
    return false;
}

// Warnings are printed but do not stop the write. Any error returns before the output is opened,
// so an existing OUT.qv stays as it was.
int create(const QString &descriptionPath, const QString &outputPath)
{
    const auto description = readFile(descriptionPath);
    if (!description)
        return kFailed;
    const sysinfotool::Creation creation =
        sysinfotool::createFromDescription(*description, QFileInfo(descriptionPath).absoluteDir());
    for (const QString &warning : creation.warnings)
        err() << descriptionPath << ": warning: " << warning << Qt::endl;
    for (const QString &error : creation.errors)
        err() << descriptionPath << ": " << error << Qt::endl;
    if (!creation.errors.isEmpty())
        return kFailed;
    return writeFile(outputPath, creation.file) ? 0 : kFailed;
}

int dump(const QString &filePath, const QString &folderPath)
{
    const auto file = readFile(filePath);
    if (!file)
        return kFailed;
    const auto dumped = sysinfotool::dumpDescription(*file);
    // An empty result is reported as a file whose head claims more record bytes than it holds.
    if (!dumped)
        return fail(filePath + ": not a system information file: its head claims more record bytes than there are");
    const QDir folder(folderPath);
    // mkpath(".") creates the folder with any missing parents and also succeeds when it already
    // exists.
    if (!folder.mkpath("."))
        return fail("cannot make the folder " + folderPath);
    // Section files are written before the description is printed. The first failed write stops
    // the dump, and files written earlier stay.
    for (const sysinfotool::ContentFile &content : dumped->files) {
        if (!writeFile(folder.filePath(content.name), content.content))
            return kFailed;
    }
    out() << dumped->description;
    return 0;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    // --help or -h anywhere among the arguments wins over any command and prints the usage
    // followed by the description format help.
    if (arguments.contains("--help") || arguments.contains("-h")) {
        out() << kUsage << sysinfotool::descriptionFormatHelp();
        return 0;
    }
    // Each command takes exactly two operands. Any other argument list prints the usage to
    // standard error and returns status 2.
    if (arguments.size() == 3 && arguments[0] == "create")
        return create(arguments[1], arguments[2]);
    if (arguments.size() == 3 && arguments[0] == "dump")
        return dump(arguments[1], arguments[2]);
    err() << kUsage;
    return kUsageError;
}
