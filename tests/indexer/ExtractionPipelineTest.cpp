#include "indexer/ExtractionPipeline.h"

#include "indexer/ExtractionGuard.h"
#include "tests/indexer/IndexerTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>
#include <map>

using namespace IndexerTest;

namespace {

ExtractionJob jobFor(const QString& path)
{
    const std::string native = FileCatalog::nativePath(path);
    return {native, native.substr(native.rfind('/') + 1), {QFile(path).size(), 0, 0, 0}, 0, false};
}

// Tight bounds (two files, one byte waiting) make the reader and the taker
// block on each other as often as possible: every file must still come back
// once, whole, and the guard's marker must end empty.
TEST(ExtractionPipelineTest, EveryFileComesBackOnceUnderTightBounds)
{
    TestFolder folder;
    std::map<std::string, std::string> expected;
    for (int i = 0; i < 60; ++i) {
        const QString path = folder.filePath(QStringLiteral("f%1.txt").arg(i));
        const QByteArray text = "file " + QByteArray::number(i) + QByteArray(i * 50, 'w');
        writeFile(path, text);
        expected[FileCatalog::nativePath(path)] = text.toStdString();
    }
    const QString marker = folder.filePath(QStringLiteral("extracting"));
    ExtractionGuard guard(marker);
    const TextExtractor extractor;
    std::map<std::string, std::string> got;
    {
        ExtractionPipeline pipeline(extractor, &guard, 2, 1);
        const auto keep = [&](ExtractedFile file) {
            EXPECT_FALSE(file.packedWords.isEmpty());
            EXPECT_TRUE(got.emplace(file.job.path, file.extraction.text).second) << file.job.path;
        };
        for (const auto& entry : expected) {
            ExtractionJob job = jobFor(QFile::decodeName(QByteArray::fromStdString(entry.first)));
            while (!pipeline.trySubmit(job))
                keep(pipeline.take());
            while (auto file = pipeline.tryTake())
                keep(std::move(*file));
        }
        while (pipeline.inFlight() > 0)
            keep(pipeline.take());
    }
    EXPECT_EQ(got.size(), expected.size());
    // Compared as a flag: a failure would print every text.
    EXPECT_TRUE(got == expected);
    EXPECT_TRUE(guard.takeLeftover().empty());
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
        ExtractionPipeline pipeline(extractor, nullptr, 8);
        for (ExtractionJob job : jobs)
            ASSERT_TRUE(pipeline.trySubmit(job));
        EXPECT_FALSE(pipeline.trySubmit(jobs.front()));
        pipeline.dropQueued();
        // What was being read when the queue was dropped still comes back.
        const int left = pipeline.inFlight();
        EXPECT_LT(left, 8);
        for (int i = 0; i < left; ++i)
            EXPECT_EQ(pipeline.take().extraction.text, "words");
        EXPECT_EQ(pipeline.inFlight(), 0);
        // Destroyed with files queued: it must neither hang nor read them.
        for (ExtractionJob job : jobs)
            ASSERT_TRUE(pipeline.trySubmit(job));
    }
}

} // namespace
