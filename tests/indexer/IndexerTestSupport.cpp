/*
 * Builds the files, catalogues and reference answers that the indexer tests share. writeFile and
 * writeZip put plain files and zip containers on disk, and the two makePdf overloads assemble a
 * minimal PDF whose cross-reference table has the exact byte offsets. indexFolder runs one full
 * crawler pass into a catalogue, and phraseStatement, names and search send a phrase statement
 * through StatementProvider and read back sorted file names. referenceWords and holdsInOrder split
 * and match words independently of the catalogue, so a test can compare the catalogue's answer
 * with an expectation computed without it.
 */
#include "tests/indexer/IndexerTestSupport.h"

#include "indexer/IndexPolicy.h"
#include "indexer/Pacing.h"
#include "indexer/TextExtractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <zip.h>

namespace IndexerTest {

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Creates any missing parent folders first, so a nested path such as tree/sub/deep/g.txt can
    // be written in one call; without this the open below fails.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Truncate drops the old tail when a shorter file replaces a longer one. A failed assertion
    // returns only from this helper, but the calling test is still marked failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

void writeZip(const QString& path, const std::vector<std::pair<QString, QByteArray>>& members)
{
    int error = 0;
    // ZIP_TRUNCATE empties an archive already at path, so members from an earlier call never
    // remain.
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, bytes] : members) {
        // libzip reads the buffer at close time; keep copies alive until then.
        auto* copy = static_cast<char*>(std::malloc(static_cast<size_t>(bytes.size()) + 1));
        std::memcpy(copy, bytes.constData(), static_cast<size_t>(bytes.size()));
        zip_source_t* source =
            zip_source_buffer(archive, copy, static_cast<zip_uint64_t>(bytes.size()), 1);
        ASSERT_NE(source, nullptr);
        ASSERT_GE(zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    // The members' data is written at close, so a write failure shows up here rather than at
    // zip_file_add.
    ASSERT_EQ(zip_close(archive), 0);
}

QByteArray makePdf(const QByteArray& text)
{
    // The content stream selects font F1 at 18 points, moves to the point (72, 700) and shows the
    // text.
    const QByteArray content = "BT /F1 18 Tf 72 700 Td (" + text + ") Tj ET";
    // Objects are numbered by their position from 1: catalogue, page tree, page, content stream,
    // font. Each "n 0 R" reference depends on that order.
    const QList<QByteArray> objects = {
        "<< /Type /FileCatalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    return makePdf(objects);
}

QByteArray makePdf(const QList<QByteArray>& objects)
{
    QByteArray pdf = "%PDF-1.4\n";
    // Each offset is taken before its object is appended, so it is the byte position of that
    // object's "N 0 obj" line, as the table needs.
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The table starts with entry 0, the head of the free list, so five objects give the count "0
    // 6".
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // /Size counts entry 0 as well, and startxref names the byte position of the "xref" keyword
    // captured before it was written.
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

PassStats indexFolder(const QString& catalogPath, const QString& folder)
{
    FileCatalog catalog(catalogPath);
    catalog.open();
    // Files matching *.tmp are excluded from the pass.
    const IndexPolicy policy({folder}, {QStringLiteral("*.tmp")},
                             QFileInfo(catalogPath).absolutePath());
    const TextExtractor extractor;
    // Several readers, as on any machine with more than one processor.
    Pacing pacing;
    // Three readers make the pass read files concurrently even on a machine with one processor.
    pacing.readers = 3;
    Crawler crawler(catalog, policy, extractor, pacing);
    return crawler.fullPass();
}

QString phraseStatement(const QString& phrase, const QString& folder, const QString& traversal)
{
    // The statement selects four columns over a scope and a CONTAINS condition; the defaults give
    // "\\" and DEEP, which cover the whole catalogue.
    return QStringLiteral(" SELECT Filename, Size, Write, Path \r\n"
                          " FROM SCOPE('%1 TRAVERSAL OF \"%2\"') \r\n"
                          " WHERE CONTAINS('\"%3\"') \r\n")
        .arg(traversal, folder, phrase);
}

QStringList names(const StatementResult& result)
{
    QStringList names;
    // The column is looked up once by name, before the rows are walked.
    const int column = result.columnIndex(QStringLiteral("filename"));
    for (const QVariantList& row : result.rows)
        names.append(row.at(column).toString());
    return names;
}

QStringList search(const QString& catalogPath, const QString& phrase)
{
    // Sorting removes the relevance order, so tests compare sets of names.
    QStringList found = names(StatementProvider(catalogPath).run(phraseStatement(phrase)));
    found.sort();
    return found;
}

QStringList referenceWords(const QString& text)
{
    QStringList result;
    QString current;
    // Decomposition splits an accented letter into its base and a combining mark, and the mark is
    // skipped; case folding follows, so "Crème-Brûlée" gives ["creme", "brulee"].
    for (const QChar c : text.normalized(QString::NormalizationForm_KD)) {
        if (c.isMark())
            continue;
        if (c.isLetterOrNumber()) {
            current.append(c.toCaseFolded());
        } else if (!current.isEmpty()) {
            result.append(current);
            current.clear();
        }
    }
    // Keeps the last word when the text ends without a separator.
    if (!current.isEmpty())
        result.append(current);
    return result;
}

bool holdsInOrder(const QStringList& haystack, const QStringList& needle)
{
    // An empty needle never matches, so a phrase with no words finds nothing. For haystack [a, b,
    // c] and needle [b, c], i = 0 compares [a, b], i = 1 compares [b, c] and matches.
    for (qsizetype i = 0; !needle.isEmpty() && i + needle.size() <= haystack.size(); ++i)
        if (haystack.mid(i, needle.size()) == needle)
            return true;
    return false;
}

} // namespace IndexerTest
