/*
 * Loads the indicator catalogue from an XML file in which ChartIndicators holds one element per
 * indicator. Each child of an indicator is either a text property or a nested collection whose own
 * text names its class. A load replaces the whole catalogue and records XML and class errors in
 * the load messages. It then drops parameters and series that have no name. Lookup by name ignores
 * case.
 */
#include "formula/TIndicators.h"

#include <QFile>
#include <QXmlStreamReader>

void TIndicators::LoadFromFile(const QString &path)
{
    // An empty path reloads the last file. A missing or unopenable file leaves the catalogue and
    // the messages untouched.
    const QString fileName = path.isEmpty() ? m_fileName : path;
    QFile file(fileName);
    if (fileName.isEmpty() || !file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    m_fileName = fileName;
    m_loadMessages.clear();
    Clear();
    QXmlStreamReader xml(&file);  // follows the encoding of the XML declaration (UTF-8, GBK)
    // The root element is entered first; only its ChartIndicators children are read.
    if (xml.readNextStartElement()) {
        while (xml.readNextStartElement()) {
            if (xml.name() == u"ChartIndicators")
                readIndicators(xml);
            else
                xml.skipCurrentElement();
        }
    }
    if (xml.hasError())
        m_loadMessages << xml.errorString();
    dropUnnamedEntries();
}

void TIndicators::readIndicators(QXmlStreamReader &xml)
{
    while (xml.readNextStartElement())
        readItem(xml, Add());
}

void TIndicators::readItem(QXmlStreamReader &xml, TQVCollectionItem &item)
{
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        // A child that names a collection is read as one. Any other child gives its whole text,
        // including the text of nested elements, to SetProperty.
        if (TQVCollection *collection = item.CollectionProperty(name)) {
            readCollection(xml, *collection);
            continue;
        }
        const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        item.SetProperty(name, text);
    }
}

// The element's own text names the collection class; its child elements are the items.
void TIndicators::readCollection(QXmlStreamReader &xml, TQVCollection &collection)
{
    const QString elementName = xml.name().toString();
    QString classText;
    bool checked = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Characters) {
            classText += xml.text();
            continue;
        }
        if (token != QXmlStreamReader::StartElement && token != QXmlStreamReader::EndElement)
            continue;
        // The check is made at the first element or end tag: the text before it must be
        // "(ClassName)". On a mismatch at a start element, the first skip passes over that item
        // and the second skips the rest of the collection.
        if (!checked && classText.trimmed() != u'(' + collection.ClassName() + u')') {
            m_loadMessages << QStringLiteral("unregistered classtype encountered in ") + elementName;
            if (token == QXmlStreamReader::StartElement) {
                xml.skipCurrentElement();  // the item met
                xml.skipCurrentElement();  // the rest of the collection
            }
            return;
        }
        checked = true;
        if (token == QXmlStreamReader::EndElement)
            return;
        readItem(xml, collection.Add());
    }
}

void TIndicators::dropUnnamedEntries()
{
    for (int i = 0; i < Count(); ++i) {
        TIndicator &indicator = ItemAt(i);
        // Walking backwards keeps Delete from shifting entries not yet visited.
        for (int p = indicator.Parameters.Count() - 1; p >= 0; --p) {
            if (indicator.Parameters.ItemAt(p).SName.isEmpty())
                indicator.Parameters.Delete(p);
        }
        for (int s = indicator.Serieses.Count() - 1; s >= 0; --s) {
            if (indicator.Serieses.ItemAt(s).SName.isEmpty())
                indicator.Serieses.Delete(s);
        }
    }
}

int TIndicators::IndexOfName(const QString &name) const
{
    for (int i = 0; i < Count(); ++i) {
        // The first indicator whose name matches, ignoring case, wins.
        if (ItemAt(i).SName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

TIndicator *TIndicators::FindByName(const QString &name) const
{
    const int index = IndexOfName(name);
    return index < 0 ? nullptr : &ItemAt(index);
}
