/*
 * Writes indicators in the catalogue's XML form, lays a user catalogue over a shipped one, and
 * checks a loaded file before it is imported. WriteCatalogue opens a QSaveFile and writes a
 * Catalogue/ChartIndicators root with one Indicator element per item. The items go through
 * writeItem, which recurses through writeCollection for each indicator's Parameters and Serieses.
 * The target file changes only when the save file is committed. LayUserCatalogue matches
 * indicators by name through FindByName and copies them with Assign. CheckImport runs its checks
 * in a fixed order and returns at the first problem it finds.
 */
#include "formula/CatalogueFile.h"

#include "formula/TIndicators.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace {

// Declared ahead because writeCollection and writeItem call each other.
void writeItem(QXmlStreamWriter &xml, const char *element, const TQVCollectionItem &item);

void writeCollection(QXmlStreamWriter &xml, const char *element, const char *itemElement, const TQVCollection &collection)
{
    xml.writeStartElement(QString::fromLatin1(element));
    // The collection's class name is written in parentheses as text, ahead of the item elements.
    xml.writeCharacters(u'(' + collection.ClassName() + u')');
    for (int i = 0; i < collection.Count(); ++i)
        writeItem(xml, itemElement, collection.Items(i));
    xml.writeEndElement();
}

void writeItem(QXmlStreamWriter &xml, const char *element, const TQVCollectionItem &item)
{
    xml.writeStartElement(QString::fromLatin1(element));
    for (const QString &name : item.PropertyNames())
        xml.writeTextElement(name, item.Property(name));
    // Only TIndicator items carry nested parameter and series collections; any other item writes
    // just its properties.
    if (const auto *indicator = dynamic_cast<const TIndicator *>(&item)) {
        writeCollection(xml, "Parameters", "Parameter", indicator->Parameters);
        writeCollection(xml, "Serieses", "Serie", indicator->Serieses);
    }
    xml.writeEndElement();
}

}  // namespace

bool WriteCatalogue(const QString &path, const std::vector<const TIndicator *> &indicators, QString &error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("Catalogue"));
    xml.writeStartElement(QStringLiteral("ChartIndicators"));
    for (const TIndicator *indicator : indicators)
        writeItem(xml, "Indicator", *indicator);
    // writeEndDocument also closes the ChartIndicators and Catalogue elements that are still open.
    xml.writeEndDocument();
    // If commit is never reached, the QSaveFile drops its temporary file when it is destroyed, so
    // the existing file stays untouched.
    if (xml.hasError() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

QStringList LayUserCatalogue(TIndicators &catalogue, const TIndicators &user)
{
    QStringList replaced;
    for (int i = 0; i < user.Count(); ++i) {
        const TIndicator &own = user.ItemAt(i);
        TIndicator *shipped = catalogue.FindByName(own.SName);
        if (shipped)
            replaced << own.SName;
        (shipped ? *shipped : static_cast<TIndicator &>(catalogue.Add())).Assign(own);
    }
    return replaced;
}

ImportCheck CheckImport(const TIndicators &imported, const QString &path,
                        const std::function<QString(const QString &formula)> &compileError)
{
    // The checks run in order: file exists, reader messages, at least one indicator, then each
    // indicator's name and formula.
    if (!QFile::exists(path))
        return {ImportProblem::Unreadable, path};
    if (!imported.LoadMessages().isEmpty())
        return {ImportProblem::NotACatalogue, imported.LoadMessages().join(QStringLiteral("; "))};
    if (imported.Count() == 0)
        return {ImportProblem::NoIndicator, path};
    for (int i = 0; i < imported.Count(); ++i) {
        const TIndicator &indicator = imported.ItemAt(i);
        // A blank or whitespace-only name is reported with an empty Detail.
        if (indicator.SName.trimmed().isEmpty())
            return {ImportProblem::Unnamed, {}};
        if (const QString error = compileError(indicator.FormulaText()); !error.isEmpty())
            return {ImportProblem::DoesNotCompile, indicator.SName + QStringLiteral(": ") + error};
    }
    return {};
}
