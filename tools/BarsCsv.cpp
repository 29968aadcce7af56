#include "tools/BarsCsv.h"

#include <QFile>
#include <QTextStream>

bool ReadCsvLines(const QString &path, QString &error,
                  const std::function<bool(int number, const QStringList &fields, QString &error)> &line)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("cannot read ") + path;
        return false;
    }
    QTextStream in(&file);
    // Blank lines still advance the count, so messages name the line as it stands in the file.
    for (int lineNumber = 1; !in.atEnd(); ++lineNumber) {
        const QStringList fields = in.readLine().split(u',');
        if (fields.size() == 1 && fields.first().trimmed().isEmpty())
            continue;
        if (!line(lineNumber, fields, error))
            return false;
    }
    return true;
}

bool BarsCsv::Read(const QString &path, QString &error)
{
    return ReadCsvLines(path, error, [&](int lineNumber, const QStringList &fields, QString &refusal) {
        std::vector<double> values;
        for (const QString &field : fields) {
            bool ok = false;
            values.push_back(field.trimmed().toDouble(&ok));
            if (!ok)
                break;
        }
        if (values.size() < Columns.size() || fields.size() < kColumns.size()) {
            if (lineNumber == 1)
                return true;
            refusal = QStringLiteral("%1:%2: six numbers expected").arg(path).arg(lineNumber);
            return false;
        }
        for (std::size_t c = 0; c < Columns.size(); ++c)
            Columns[c].push_back(values[c]);
        return true;
    });
}
