#include "indexer/TextExtractor.h"

#include "indexer/MarkupText.h"
#include "indexer/TextDecoder.h"
#include "tests/indexer/IndexerTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using IndexerTest::writeFile;
using IndexerTest::writeZip;

namespace {

std::string extractText(const QString& path, const ExtractionLimits& limits = {})
{
    const Extraction extraction =
        TextExtractor(limits).extract(QFile::encodeName(path).toStdString(), QFile(path).size());
    return extraction.text;
}

QByteArray utf16le(const QString& text)
{
    QByteArray bytes("\xff\xfe", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

// Each text encoding a user's files come in, and the words that must come out.
TEST(TextExtractorTest, PlainTextInCommonEncodings)
{
    TestFolder folder;
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* expected;
    } cases[] = {
        {"utf8.txt", "na\xc3\xafve caf\xc3\xa9\n", "na\xc3\xafve caf\xc3\xa9"},
        {"bom.txt", "\xef\xbb\xbfplain words", "plain words"},
        {"utf16.txt", utf16le(QStringLiteral("wide \u00e9t\u00e9 text")),
         "wide \xc3\xa9t\xc3\xa9 text"},
        // Legacy code pages without any mark: Western, Cyrillic and KOI8-R.
        {"latin.txt", "r\xe9sum\xe9 of the d\xe9j\xe0 vu",
         "r\xc3\xa9sum\xc3\xa9 of the d\xc3\xa9j\xc3\xa0 vu"},
        {"cp1251.txt", "\xef\xf0\xe8\xe2\xe5\xf2 \xec\xe8\xf0",
         "\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xd0\xbc\xd0\xb8\xd1\x80"},
        {"koi8.txt", "\xd0\xd2\xc9\xd7\xc5\xd4 \xcd\xc9\xd2",
         "\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xd0\xbc\xd0\xb8\xd1\x80"},
        {"main.cpp", "int main() {\n    return lanternGlow(42);\n}\n",
         "int main() { return lanternGlow(42); }"},
        {"empty.txt", "", ""},
        // A character cut by the end of the file is dropped; a legacy letter
        // at the end is no cut character.
        {"cut.txt", "caf\xc3\xa9 cr\xc3", "caf\xc3\xa9 cr"},
        {"latin-end.txt", "voil\xe0!", "voil\xc3\xa0!"},
        // Bytes the guessed code page cannot map are dropped, also at the very end.
        {"dos.h", "Header f\x81r den Compiler\x81", "Header fr den Compiler"},
        {"binary.dat",
         QByteArray("\x7f"
                    "ELF\x02\x01\x00\x00words",
                    13),
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write(QString::fromLatin1(c.name), c.bytes);
        EXPECT_EQ(extractText(folder.filePath(QString::fromLatin1(c.name))), c.expected);
    }
}

TEST(TextExtractorTest, MarkupLosesTagsScriptsAndEntities)
{
    TestFolder folder;
    folder.write(QStringLiteral("page.html"),
                 "<!DOCTYPE html><html><head><meta charset=\"windows-1252\"><title>Menu</title>"
                 "<style>p{color:red}</style><script>var secret = '</p>';</script></head>"
                 "<body><p>Cr\xe8me <b>br</b>&ucirc;l&eacute;e &amp; caf&#233;</p><!-- hidden -->"
                 "<div>next&nbsp;block</div><p>a < b</p></body></html>");
    EXPECT_EQ(extractText(folder.filePath(QStringLiteral("page.html"))),
              "Menu Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9"
              "e & caf\xc3\xa9 next block a < b");

    folder.write(QStringLiteral("feed.xml"),
                 "<?xml version=\"1.0\"?><feed><entry><title>First</title><summary>lantern"
                 "</summary></entry><![CDATA[raw <text>]]></feed>");
    EXPECT_EQ(extractText(folder.filePath(QStringLiteral("feed.xml"))), "First lantern raw <text>");
}

TEST(TextExtractorTest, RtfKeepsBodyTextAndDecodesCharacters)
{
    TestFolder folder;
    folder.write(
        QStringLiteral("letter.rtf"),
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
        "{\\colortbl;\\red0\\green0\\blue0;}{\\*\\generator Writer;}"
        "\\uc1\\pard Dear caf\\'e9 owner,\\par The {\\b bold} plan\\u8364? costs \\{5\\}.\\par}");
    EXPECT_EQ(extractText(folder.filePath(QStringLiteral("letter.rtf"))),
              "Dear caf\xc3\xa9 owner, The bold plan\xe2\x82\xac costs {5}. ");
}

TEST(TextExtractorTest, PdfTextComesThroughPoppler)
{
    TestFolder folder;
    folder.write(QStringLiteral("report.pdf"), IndexerTest::makePdf("Quarterly lantern report"));
    EXPECT_EQ(extractText(folder.filePath(QStringLiteral("report.pdf"))),
              "Quarterly lantern report");

    // Two pages that take their font from the page tree, each with a link to
    // a destination that is nowhere. The font's own encoding makes the words.
    const QByteArray content = "BT /F1 18 Tf 72 700 Td (ABCDEFG) Tj ET";
    const QByteArray page = "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Annots [6 0 R] >>";
    folder.write(
        QStringLiteral("manual.pdf"),
        IndexerTest::makePdf(
            {"<< /Type /FileCatalog /Pages 2 0 R >>",
             "<< /Type /Pages /Kids [3 0 R 7 0 R] /Count 2 /MediaBox [0 0 612 792]"
             " /Resources << /Font << /F1 5 0 R >> >> >>",
             page,
             "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                 "\nendstream",
             "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica"
             " /Encoding << /Differences [65 /L /a /n /t /e /r /n] >> >>",
             "<< /Type /Annot /Subtype /Link /Rect [72 690 300 720] /Dest (intro) >>", page}));
    EXPECT_EQ(extractText(folder.filePath(QStringLiteral("manual.pdf"))), "Lantern Lantern");

    // Damaged: a header and garbage. Read without a crash, no text.
    folder.write(QStringLiteral("broken.pdf"), "%PDF-1.4\n1 0 obj << /Type /Cat");
    EXPECT_EQ(extractText(folder.filePath(QStringLiteral("broken.pdf"))), "");
}

TEST(TextExtractorTest, OfficeDocumentsAndEpub)
{
    TestFolder folder;
    const auto path = [&](const char* name) {
        return folder.filePath(QString::fromLatin1(name));
    };
    writeZip(path("notes.odt"),
             {{"mimetype", "application/vnd.oasis.opendocument.text"},
              {"content.xml",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content><office:body>"
               "<office:text><text:h>Garden</text:h><text:p>Plant the <text:span>to</text:span>"
               "matoes</text:p><text:p>early</text:p></office:text></office:body>"
               "</office:document-content>"}});
    EXPECT_EQ(extractText(path("notes.odt")), "Garden Plant the tomatoes early");

    writeZip(path("memo.docx"),
             {{"word/document.xml",
               "<w:document><w:body><w:p><w:r><w:t>Budget</w:t></w:r><w:r><w:t xml:space="
               "\"preserve\"> for 20</w:t></w:r><w:r><w:t>26</w:t></w:r></w:p><w:p><w:r><w:t>"
               "approved</w:t></w:r></w:p></w:body></w:document>"}});
    EXPECT_EQ(extractText(path("memo.docx")), "Budget for 2026 approved");

    writeZip(path("sheet.xlsx"),
             {{"xl/sharedStrings.xml", "<sst><si><t>Region</t></si><si><t>North</t></si></sst>"},
              {"xl/worksheets/sheet1.xml",
               "<worksheet><sheetData><row><c t=\"s\"><v>0</v></c><c><v>1234</v></c></row>"
               "</sheetData></worksheet>"}});
    EXPECT_EQ(extractText(path("sheet.xlsx")), "Region North 0 1234");

    writeZip(path("deck.pptx"),
             {{"ppt/slides/slide2.xml", "<p:sld><a:p><a:r><a:t>Second</a:t></a:r></a:p></p:sld>"},
              {"ppt/slides/slide10.xml", "<p:sld><a:p><a:r><a:t>Tenth</a:t></a:r></a:p></p:sld>"},
              {"ppt/slides/slide1.xml", "<p:sld><a:p><a:r><a:t>First</a:t></a:r></a:p></p:sld>"}});
    EXPECT_EQ(extractText(path("deck.pptx")), "First Second Tenth");

    writeZip(path("book.epub"),
             {{"mimetype", "application/epub+zip"},
              {"OEBPS/chapter1.xhtml",
               "<?xml version=\"1.0\"?><html><body><h1>Chapter One</h1><p>It was a "
               "<em>dark</em> night.</p></body></html>"}});
    EXPECT_EQ(extractText(path("book.epub")), "Chapter One It was a dark night.");
}

TEST(TextExtractorTest, LimitsCutTextAndContainersShort)
{
    TestFolder folder;
    ExtractionLimits limits;
    limits.maxTextBytes = 64;
    limits.maxContainerBytes = 4096;

    QByteArray longText;
    for (int i = 0; i < 100; ++i)
        longText += "caf\xc3\xa9 ";
    folder.write(QStringLiteral("long.txt"), longText);
    const Extraction cut = TextExtractor(limits).extract(
        QFile::encodeName(folder.filePath(QStringLiteral("long.txt"))).toStdString(),
        longText.size());
    EXPECT_TRUE(cut.truncated);
    EXPECT_LE(cut.text.size(), 64u);
    // Never cut inside a character.
    EXPECT_TRUE(QString::fromStdString(cut.text).toUtf8() == QByteArray::fromStdString(cut.text));

    // A small zip that inflates far past the container budget.
    const QByteArray zeros(8 << 20, 'a');
    IndexerTest::writeZip(folder.filePath(QStringLiteral("bomb.docx")),
                          {{"word/document.xml", "<w:p><w:t>" + zeros + "</w:t></w:p>"}});
    const Extraction bomb = TextExtractor(limits).extract(
        QFile::encodeName(folder.filePath(QStringLiteral("bomb.docx"))).toStdString(), 0);
    EXPECT_TRUE(bomb.truncated);
    EXPECT_LE(bomb.text.size(), 64u);

    // A raw limit below the head's size: the text stops at the limit, and the
    // read budget is charged with the head that was read, not the limit.
    ExtractionLimits raw;
    raw.maxRawBytes = 1000;
    const QByteArray rtf = "{\\rtf1\\ansi " + QByteArray("word ").repeated(2000) + "}";
    folder.write(QStringLiteral("long.rtf"), rtf);
    const Extraction rtfCut = TextExtractor(raw).extract(
        QFile::encodeName(folder.filePath(QStringLiteral("long.rtf"))).toStdString(), rtf.size());
    EXPECT_TRUE(rtfCut.truncated);
    EXPECT_GT(rtfCut.text.size(), 900u);
    EXPECT_LT(rtfCut.text.size(), 1000u);
    EXPECT_EQ(rtfCut.bytesRead, 4096);
}

// A hostile text (every byte a high single-byte character, so its UTF-8 is
// two or three times as long) and a plain long one cost what the text limit
// allows: only what becomes text is read and decoded, never the whole file.
TEST(TextExtractorTest, DecodingReadsAndMakesNoMoreThanTheTextLimit)
{
    TestFolder folder;
    ExtractionLimits limits;
    limits.maxTextBytes = 64 << 10;
    limits.maxMarkupBytes = 128 << 10;
    const qsizetype fileSize = 4 << 20;
    const struct
    {
        const char* name;
        QByteArray unit;
    } cases[] = {
        {"cyrillic.txt", "\xef\xf0\xe8\xe2\xe5\xf2 "},
        {"western.txt", "d\x80j\x85 vu caf\xe9 "}, // the euro and the ellipsis are three bytes
        {"utf8.txt", "na\xc3\xafve caf\xc3\xa9 "},
        {"wide.txt", utf16le(QStringLiteral("wide words ")).mid(2)},
        {"page.html", "<p>caf\xe9 cr\xe8me</p>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = c.unit.repeated(fileSize / c.unit.size());
        const QString path = folder.filePath(QLatin1String(c.name));
        folder.write(QLatin1String(c.name), bytes);
        const Extraction extraction =
            TextExtractor(limits).extract(QFile::encodeName(path).toStdString(), bytes.size());
        EXPECT_TRUE(extraction.truncated);
        EXPECT_LE(extraction.text.size(), limits.maxTextBytes);
        EXPECT_GT(extraction.text.size(), limits.maxTextBytes / 4);
        EXPECT_TRUE(QString::fromStdString(extraction.text).toUtf8() ==
                    QByteArray::fromStdString(extraction.text));
        // A few pieces of a megabyte at most, never the 4 MB file.
        EXPECT_LT(extraction.bytesRead, 3 << 20);
    }

    // The converter itself: pieces cut inside a character, and its bound.
    TextDecoder::Converter wide("UTF-16LE");
    const QByteArray text = utf16le(QStringLiteral("\u00e9t\u00e9 \U0001F600 end")).mid(2);
    std::string out;
    for (qsizetype at = 0; at < text.size(); at += 3)
        EXPECT_TRUE(wide.feed(
            std::string_view(text.constData() + at,
                             static_cast<size_t>(std::min<qsizetype>(3, text.size() - at))),
            out, 1000));
    EXPECT_EQ(out, "\xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80 end");
    std::string bounded;
    EXPECT_FALSE(TextDecoder::Converter("UTF-16LE").feed(text.toStdString(), bounded, 8));
    EXPECT_EQ(bounded, "\xc3\xa9t\xc3\xa9 "); // six bytes, and the next character has four
    EXPECT_LE(bounded.capacity(), 64u);
}

// Markup that is no UTF-8 at all, a long run of continuation bytes, still
// yields no more text than the limit, in every dialect.
TEST(TextExtractorTest, MarkupLimitHoldsForBytesThatAreNoUtf8)
{
    const std::string stray = "<p>a" + std::string(1024, '\x88') + "</p>";
    for (MarkupText::Dialect dialect :
         {MarkupText::Dialect::Html, MarkupText::Dialect::Xml, MarkupText::Dialect::Office}) {
        std::string out;
        EXPECT_FALSE(MarkupText::appendText(stray, dialect, out, 64));
        EXPECT_LE(out.size(), 64u);
    }
    std::string plain;
    EXPECT_FALSE(MarkupText::appendPlain(stray, plain, 64));
    EXPECT_LE(plain.size(), 64u);
}

} // namespace
