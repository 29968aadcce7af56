/*
 * Tests RtfToText, which turns RTF bytes into plain text and reads any other bytes as plain text.
 * Each test is a table of inputs and expected outputs run through ExpectTexts. The tables cover
 * control words and symbols, code-page bytes, Unicode escapes with their substitute counts,
 * skipped destination groups and damaged input. A WordPad sample is also read whole and at every
 * cut length.
 */
#include "shell/RtfText.h"
#include "tests/support/TestPaths.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

struct RtfCase {
    const char *what;
    QByteArray rtf;
    QString text;
};

void ExpectTexts(const QList<RtfCase> &cases)
{
    // Each case's label goes into the failure message, so a failing row is named.
    for (const RtfCase &rtfCase : cases)
        EXPECT_EQ(RtfToText(rtfCase.rtf), rtfCase.text) << rtfCase.what;
}

QByteArray WordPadNotice()
{
    QFile file(TestSource(QStringLiteral("shell/data/fxgz.rtf")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The expected text of shell/data/fxgz.rtf; the risk-notice dialog test expects the same string
// from its box.
const QString kWordPadNoticeText = QStringLiteral(
    "风险告知书\n"
    "1.\t投资有风险，入市需谨慎。\n"
    "2.\tTrading involves risk: you may lose {all} of your stake.\n");

TEST(RtfText, ControlWordsAndSymbolsGiveTheirText)
{
    // The single space after a control word is a delimiter and is dropped, but a second space is
    // text. A word also ends at a digit run or a symbol, so "\fs20x" leaves x. \~ gives U+00A0, \-
    // is an optional hyphen that shows nothing, and \_ gives U+2011.
    ExpectTexts({
        {"plain", R"({\rtf1 Hello})", "Hello"},
        {"breaks and tabs", R"({\rtf1 a\par b\line c\tab d\par})", "a\nb\nc\td\n"},
        {"one space ends a word, a second is text", R"({\rtf1\b1 bold\b0  text})", "bold text"},
        {"a word ends at a digit or a symbol too", R"({\rtf1\fs20x\b\i;})", "x;"},
        {"escaped braces and backslash", R"({\rtf1 \{x\} \\})", "{x} \\"},
        {"source line ends are not text", "{\\rtf1 a\r\nb\nc}", "abc"},
        {"a backslash before a line end is a paragraph", "{\\rtf1 a\\\r\nb}", "a\nb"},
        {"table cells and rows", R"({\rtf1 a\cell b\cell\row})", "a\tb\t\n"},
        {"typographic words", R"({\rtf1\ldblquote x\rdblquote\emdash y\endash\bullet})",
         QStringLiteral("“x”—y–•")},
        {"special symbols", R"({\rtf1 a\~b\-c\_d\|e})", QStringLiteral("a\u00A0bc\u2011de")},
        {"unknown words show nothing", R"({\rtf1 a\madeup42 b})", "ab"},
    });
}

TEST(RtfText, BytesAreReadInTheDocumentsCodePage)
{
    // Each \'hh escape gives one byte. The bytes of a multibyte character join across control
    // words such as \hich, and a literal '@' after \'81 completes the pair. Without \ansicpg the
    // bytes are read as GBK, and a lead byte with no trail becomes U+FFFD.
    ExpectTexts({
        {"GBK pairs", R"({\rtf1\ansi\ansicpg936 \'b7\'e7\'cf\'d5})", QStringLiteral("风险")},
        {"GBK without a code page", R"({\rtf1 \'b7\'e7})", QStringLiteral("风")},
        {"upper-case hex digits", R"({\rtf1 \'B7\'E7})", QStringLiteral("风")},
        {"a GBK trail byte written as text", R"({\rtf1\ansicpg936 \'81@})", QStringLiteral("丂")},
        {"font changes between the bytes of a character", R"({\rtf1\ansicpg936 \'b7\hich\f1 \'e7\loch x})",
         QStringLiteral("风x")},
        {"a lone lead byte", R"({\rtf1 a\'b7\par b})", QStringLiteral("a\uFFFD\nb")},
        {"Windows-1252", R"({\rtf1\ansi\ansicpg1252 \'93caf\'e9\'94})", QStringLiteral("“café”")},
        {"UTF-8", R"({\rtf1\ansicpg65001 \'e9\'a3\'8e})", QStringLiteral("风")},
    });
}

TEST(RtfText, UnicodeCharactersDropTheirSubstitutes)
{
    ExpectTexts({
        {"one substitute by default", R"({\rtf1 \u39118?\u38505?})", QStringLiteral("风险")},
        {"two substitute bytes", R"({\rtf1\uc2\u39118\'b7\'e7 x})", QStringLiteral("风 x")},
        {"no substitutes", R"({\rtf1\uc0\u20013\u25991})", QStringLiteral("中文")},
        {"a control word counts as one substitute", R"({\rtf1\u20013\f1 x})", QStringLiteral("中x")},
        {"\\uc holds for its group only", R"({\rtf1{\uc2\u20013??}\u25991?})", QStringLiteral("中文")},
        {"a group end stops the substitutes", R"({\rtf1{\uc3\u20013?}x})", QStringLiteral("中x")},
        {"negative numbers above 32767", R"({\rtf1\u-3913?})", QStringLiteral("\uF0B7")},
        {"an impossible character is left out", R"({\rtf1\u99999999999999999999?x})", "x"},
    });
}

TEST(RtfText, GroupsThatHoldNoTextAreLeftOut)
{
    // Font, colour and style tables, info, pictures, headers, footers and \* destinations are
    // skipped whole, and a field shows only its \fldrslt. \bin4 skips four raw bytes, braces
    // included, so they cannot unbalance the group.
    ExpectTexts({
        {"tables and information",
         R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red0\green0\blue0;}{\stylesheet{\s0 Normal;}}{\info{\title T}}text})",
         "text"},
        {"an ignorable destination", R"({\rtf1{\*\generator Writer 1.0;}a{\*\unknown{\par}b}c})", "ac"},
        {"a picture", R"({\rtf1 a{\pict\wmetafile8 0a0b0c}b})", "ab"},
        {"a field shows its result only", R"({\rtf1{\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}}})", "link"},
        {"headers and footers", R"({\rtf1{\header H}{\footer F}body})", "body"},
        {"binary data may hold braces", R"({\rtf1 a{\*\blip\bin4 {}\\}b})", "ab"},
        {"the text after a skipped group", R"({\rtf1{\fonttbl x}\'b7\'e7})", QStringLiteral("风")},
    });
}

TEST(RtfText, DamagedDocumentsGiveWhatCanBeRead)
{
    // Reading stops after the outer group closes, and unclosed groups keep what was read. A broken
    // \' escape drops only the escape itself, and a hyphen that starts no number is text. A \bin
    // longer than the input consumes the rest, while a negative one is ignored. A 100000-letter
    // word and 100000 nested groups must both finish.
    ExpectTexts({
        {"empty", "", ""},
        {"only the header", R"({\rtf)", ""},
        {"no closing braces", R"({\rtf1 a{\b b)", "ab"},
        {"more closing braces", R"({\rtf1 a}}}b)", "a"},
        {"text after the document", QByteArrayLiteral("{\\rtf1 a}\r\n\0trailer"), "a"},
        {"a cut escape", R"({\rtf1 a\'4)", "a4"},
        {"a broken escape stands for nothing", R"({\rtf1 \'zz b})", "zz b"},
        {"a backslash at the end", R"({\rtf1 a\)", "a"},
        {"a hyphen that starts no number", R"({\rtf1\li- x})", "- x"},
        {"binary data longer than the document", R"({\rtf1 a\bin99999999999 bc})", "a"},
        {"negative binary length", R"({\rtf1 a\bin-5 bc})", "abc"},
        {"a word without end", QByteArray("{\\rtf1 \\") + QByteArray(100000, 'a'), ""},
        {"deep nesting", QByteArray("{\\rtf1 ") + QByteArray(100000, '{') + "x", "x"},
    });
}

TEST(RtfText, OtherFilesArePlainText)
{
    // Input counts as RTF only when it starts with "{\rtf". Otherwise valid UTF-8 is read as
    // UTF-8, and the GBK bytes here are read as GBK.
    ExpectTexts({
        {"UTF-8", QStringLiteral("风险 notice").toUtf8(), QStringLiteral("风险 notice")},
        {"GBK", "\xb7\xe7\xcf\xd5", QStringLiteral("风险")},
        {"RTF not at the start", R"( {\rtf1 x})", R"( {\rtf1 x})"},
    });
}

TEST(RtfText, AWordPadDocumentReadsAsItsText)
{
    const QByteArray notice = WordPadNotice();
    ASSERT_FALSE(notice.isEmpty());
    EXPECT_EQ(RtfToText(notice), kWordPadNoticeText);
}

TEST(RtfText, EveryCutOfADocumentReadsWithinItsLength)
{
    const QByteArray notice = WordPadNotice();
    ASSERT_FALSE(notice.isEmpty());
    // Every prefix is checked, from empty to whole. The text from a prefix may not have more
    // characters than the prefix has bytes.
    for (qsizetype length = 0; length <= notice.size(); ++length) {
        const QByteArray cut = notice.left(length);
        EXPECT_LE(RtfToText(cut).size(), cut.size()) << length;
    }
}

}  // namespace
