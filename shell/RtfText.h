#pragma once
// The text of a rich-text (RTF) document, as a plain-text viewer shows it.

#include <QByteArray>
#include <QString>

// Paragraph and line breaks become "\n", tabs and table cells "\t", rows "\n"; font, colour and
// style tables, document information, pictures, field instructions, headers and footers and
// every "{\*...}" group are left out. Bytes written as \'hh are read in the document's code page
// (\ansicpg: 1252, 65001, otherwise GBK, the installation's own), \uN as Unicode with the \ucN
// substitute characters dropped. Input that does not begin with "{\rtf" is plain text: UTF-8
// when it is valid UTF-8, else GBK.
//
// Any input reads in one pass without error: damaged groups, words and escapes give what could
// be read, and the result never has more characters than the input has bytes.
QString RtfToText(const QByteArray &document);
