#include "indexer/ExtractionPipeline.h"

#include "indexer/ExtractionGuard.h"
#include "indexer/StoredText.h"
#include "tests/indexer/IndexerTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace IndexerTest;

namespace {

ExtractionJob jobFor(const QString& path)
{
    const std::string native = FileCatalog::nativePath(path);
    return {native, native.substr(native.rfind('/') + 1), {QFile(path).size(), 0, 0, 0}, 0, false};
}

std::vector<std::string> workerCommand()
{
    return {LF_BIN_DIR "/lanternfly-index", "extract"};
}

// Tight bounds (two files, one byte waiting) make the readers and the taker
// block on each other as often as possible: every file must still come back
// once, whole, as the extractor reads it on its own, with one reader or
// several, documents in worker processes or not; the guard's marker must end empty.
TEST(ExtractionPipelineTest, EveryFileComesBackOnceUnderTightBounds)
{
    TestFolder folder;
    std::map<std::string, std::string> expected;
    const TextExtractor extractor;
    for (int i = 0; i < 60; ++i) {
        const QString path = folder.filePath(QStringLiteral("f%1.txt").arg(i));
        // The last is longer than the stored text keeps.
        writeFile(path, "file " + QByteArray::number(i) +
                            (i == 59 ? QByteArray(600 << 10, 'w').replace("ww", "w ")
                                     : QByteArray(i * 50, 'w')));
        if (i % 15 == 0) {
            const QString pdf = folder.filePath(QStringLiteral("d%1.pdf").arg(i));
            writeFile(pdf, makePdf("document " + QByteArray::number(i)));
            expected[FileCatalog::nativePath(pdf)] = "";
        }
        expected[FileCatalog::nativePath(path)] = "";
    }
    for (auto& [path, text] : expected)
        text = extractor.extract(path, QFile(QFile::decodeName(path.c_str())).size()).text;
    const struct
    {
        int readers;
        bool workers;
        int documentReaders;
    } setups[] = {{1, false, 0}, {4, false, 0}, {3, true, 0}, {2, true, 2}};
    for (const auto& setup : setups) {
        SCOPED_TRACE(testing::Message() << setup.readers << " readers, workers " << setup.workers
                                        << ", document readers " << setup.documentReaders);
        const QString marker = folder.filePath(QStringLiteral("extracting"));
        ExtractionGuard guard(marker);
        std::map<std::string, std::string> got;
        size_t packed = 0;
        {
            ExtractionPipeline::Options options;
            options.readers = setup.readers;
            options.maxFiles = 2;
            options.maxWaitingBytes = 1;
            if (setup.workers)
                options.documentCommand = workerCommand();
            options.documentReaders = setup.documentReaders;
            ExtractionPipeline pipeline(extractor, &guard, options);
            const auto keep = [&](ExtractedFile file) {
                // Words packed only for a text the stored text holds in part.
                EXPECT_EQ(file.packedWords.isEmpty(),
                          StoredText::holdsWhole(file.storedText, file.extraction.text));
                packed += file.packedWords.isEmpty() ? 0 : 1;
                EXPECT_TRUE(got.emplace(file.job.path, file.extraction.text).second)
                    << file.job.path;
            };
            for (const auto& entry : expected) {
                ExtractionJob job =
                    jobFor(QFile::decodeName(QByteArray::fromStdString(entry.first)));
                while (!pipeline.trySubmit(job))
                    keep(pipeline.take());
                while (auto file = pipeline.tryTake())
                    keep(std::move(*file));
            }
            while (pipeline.inFlight() > 0)
                keep(pipeline.take());
        }
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_EQ(packed, 1u);
        // Compared as a flag: a failure would print every text.
        EXPECT_TRUE(got == expected);
        const ExtractionGuard::Leftover leftover = guard.takeLeftover();
        EXPECT_TRUE(leftover.blamed.empty() && leftover.suspects.empty());
    }
    EXPECT_NE(expected[FileCatalog::nativePath(folder.filePath(QStringLiteral("d15.pdf")))], "");
}

// Two reads of one path at once could be written in either order, the older
// text last: the second waits until the first is taken.
TEST(ExtractionPipelineTest, OnePathIsNeverReadTwiceAtOnce)
{
    TestFolder folder;
    const QString path = folder.filePath(QStringLiteral("note.txt"));
    writeFile(path, "first words");
    const TextExtractor extractor;
    ExtractionPipeline::Options options;
    options.readers = 4;
    ExtractionPipeline pipeline(extractor, nullptr, options);
    ExtractionJob first = jobFor(path);
    ASSERT_TRUE(pipeline.trySubmit(first));
    ExtractionJob second = jobFor(path);
    EXPECT_FALSE(pipeline.trySubmit(second));
    EXPECT_EQ(second.path, FileCatalog::nativePath(path)); // left as it was
    EXPECT_EQ(pipeline.take().extraction.text, "first words");
    writeFile(path, "second words");
    EXPECT_TRUE(pipeline.trySubmit(second));
    EXPECT_EQ(pipeline.take().extraction.text, "second words");
}

// A long document in a worker holds up only the document readers: the
// files after it come back while it is read, and calling it off returns it.
TEST(ExtractionPipelineTest, DocumentsDoNotHoldUpOtherFiles)
{
    TestFolder folder;
    const QString manual = folder.filePath(QStringLiteral("manual.pdf"));
    writeFile(manual, makePdf("manual words"));
    const TextExtractor extractor;
    ExtractionPipeline::Options options;
    options.readers = 1;
    options.documentReaders = 1;
    // A worker that says it started and never answers: the document is
    // being read from then on.
    const QString started = folder.filePath(QStringLiteral("worker-started"));
    options.documentCommand = {"/bin/sh", "-c",
                               "touch '" + started.toStdString() + "'; exec sleep 30"};
    ExtractionPipeline pipeline(extractor, nullptr, options);
    ExtractionJob document = jobFor(manual);
    ASSERT_TRUE(pipeline.trySubmit(document));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(started); }));
    for (int i = 0; i < 3; ++i) {
        const QString path = folder.filePath(QStringLiteral("f%1.txt").arg(i));
        writeFile(path, "words " + QByteArray::number(i));
        ExtractionJob job = jobFor(path);
        ASSERT_TRUE(pipeline.trySubmit(job));
    }
    std::set<std::string> texts;
    for (int i = 0; i < 3; ++i)
        texts.insert(pipeline.take().extraction.text);
    EXPECT_EQ(texts, (std::set<std::string>{"words 0", "words 1", "words 2"}));
    EXPECT_EQ(pipeline.inFlight(), 1);
    pipeline.dropQueued();
    const ExtractedFile called = pipeline.take();
    EXPECT_EQ(called.job.path, FileCatalog::nativePath(manual));
    EXPECT_TRUE(called.extraction.abandoned);
}

TEST(ExtractionPipelineTest, StoppingDropsWhatWasNotStarted)
{
    TestFolder folder;
    const TextExtractor extractor;
    std::vector<ExtractionJob> jobs;
    for (int i = 0; i < 8; ++i) {
        const QString path = folder.filePath(QStringLiteral("f%1.txt").arg(i));
        writeFile(path, "words");
        jobs.push_back(jobFor(path));
    }
    {
        ExtractionPipeline::Options options;
        options.readers = 2;
        options.maxFiles = 8;
        // One result waiting stops the readers from starting more, so the
        // small files cannot all be read before the queue is dropped.
        options.maxWaitingBytes = 1;
        ExtractionPipeline pipeline(extractor, nullptr, options);
        for (ExtractionJob job : jobs)
            ASSERT_TRUE(pipeline.trySubmit(job));
        EXPECT_FALSE(pipeline.trySubmit(jobs.front()));
        pipeline.dropQueued();
        // What was being read when the queue was dropped still comes back.
        const int left = pipeline.inFlight();
        EXPECT_LE(left, options.readers);
        for (int i = 0; i < left; ++i)
            EXPECT_EQ(pipeline.take().extraction.text, "words");
        EXPECT_EQ(pipeline.inFlight(), 0);
        // Destroyed with files queued: it must neither hang nor read them.
        for (ExtractionJob job : jobs)
            ASSERT_TRUE(pipeline.trySubmit(job));
    }
}

} // namespace
