/*
 * Tests reading a document through a worker process. They cover the real worker reading a PDF,
 * shell-script workers that crash, exit, hang or answer nonsense, a cancel eventfd, and a worker
 * that cannot be started. The fixture writes one PDF into a temporary folder, and every read
 * through its read helper builds a fresh DocumentProcess with a 150 ms time limit. A last test
 * round-trips the extraction protocol's request and answer messages and checks that damaged ones
 * are refused.
 */
#include "indexer/DocumentProcess.h"

#include "indexer/ExtractionProtocol.h"
#include "tests/indexer/IndexerTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

using namespace IndexerTest;

namespace {

const char kWorker[] = LF_BIN_DIR "/lanternfly-index";

class DocumentProcessTest : public ::testing::Test
{
protected:
    DocumentProcessTest()
    {
        writeFile(m_folder.filePath(QStringLiteral("report.pdf")), makePdf("Quarterly lantern"));
        // Kept short so that the cases running `sleep 30` are cut off quickly, well inside the
        // five seconds each case is allowed.
        m_limits.maxTime = std::chrono::milliseconds(150);
    }
    // A stand-in worker: a shell script of these lines.
    std::vector<std::string> script(const QByteArray& lines) const
    {
        const QString path = m_folder.filePath(QStringLiteral("worker.sh"));
        writeFile(path, "#!/bin/sh\n" + lines + "\n");
        // Owner read, write and execute only, so the script path alone can serve as the worker
        // command.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return {FileCatalog::nativePath(path)};
    }
    std::optional<Extraction> read(const std::vector<std::string>& command, int cancelFd = -1)
    {
        DocumentProcess documents(command, cancelFd);
        // Passes the PDF's real size on disk, taken afresh for each read.
        return documents.read(m_pdf, QFile(QFile::decodeName(m_pdf.c_str())).size(), m_limits);
    }

    TestFolder m_folder;
    std::string m_pdf = FileCatalog::nativePath(m_folder.filePath(QStringLiteral("report.pdf")));
    ExtractionLimits m_limits;
};

TEST_F(DocumentProcessTest, WorkerReadsWhatTheIndexerWouldRead)
{
    // The real worker binary with its extract argument; one DocumentProcess serves both passes of
    // the loop below.
    DocumentProcess documents({kWorker, "extract"}, -1);
    // Twice: the worker stays for the next document.
    for (int i = 0; i < 2; ++i) {
        const std::optional<Extraction> read = documents.read(m_pdf, 600, ExtractionLimits{});
        ASSERT_TRUE(read);
        EXPECT_EQ(read->text, "Quarterly lantern");
        EXPECT_EQ(read->format, "pdf");
        EXPECT_FALSE(read->tookReaderDown || read->failed || read->abandoned);
    }
}

// A worker that dies or hangs once may have been killed from outside: the
// document gets a second worker. Twice, and it is to blame.
TEST_F(DocumentProcessTest, DocumentThatEndsItsWorkerTwiceIsToBlame)
{
    // Absent at the start of each case. The "once" scripts create it and then fail, so the second
    // worker finds it and execs the real worker instead.
    const QByteArray flag = QFile::encodeName(m_folder.filePath(QStringLiteral("flag")));
    const struct
    {
        const char* what;
        QByteArray lines;
        bool blamed;
    } cases[] = {
        {"crashes every time", "kill -SEGV $$", true},
        {"exits every time", "exit 3", true},
        {"answers nonsense", "read line; printf '\\011\\000\\000\\000nonsense!'; sleep 5", true},
        {"hangs every time", "exec sleep 30", true},
        {"crashes once",
         "[ -e " + flag + " ] || { : > " + flag + "; kill -SEGV $$; }\nexec " + kWorker +
             " extract",
         false},
        {"hangs once",
         "[ -e " + flag + " ] || { : > " + flag + "; exec sleep 30; }\nexec " + kWorker +
             " extract",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed before every case, so a "once" case fails on its first worker even after an
        // earlier case created the flag.
        QFile::remove(QFile::decodeName(flag));
        const auto started = std::chrono::steady_clock::now();
        const std::optional<Extraction> read = this->read(script(c.lines));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->tookReaderDown, c.blamed);
        // A blamed document comes back with empty text; one that only failed once gets its text
        // from the second worker.
        EXPECT_EQ(read->text, c.blamed ? "" : "Quarterly lantern");
        // Two answers waited for at most twice the time limit each.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    }
}

TEST_F(DocumentProcessTest, CalledOffOrUnavailable)
{
    // Stopping: the worker is killed and the read comes back abandoned.
    const int cancel = ::eventfd(1, EFD_CLOEXEC);
    // An eventfd created with count 1 is readable at once, so the read is called off while the
    // worker sleeps.
    const std::optional<Extraction> called = read(script("exec sleep 30"), cancel);
    ::close(cancel);
    ASSERT_TRUE(called);
    EXPECT_TRUE(called->abandoned);
    EXPECT_FALSE(called->tookReaderDown);
    // No worker to be had: the caller reads the document itself.
    EXPECT_FALSE(read({FileCatalog::nativePath(m_folder.filePath(QStringLiteral("missing")))}));
}

TEST(ExtractionProtocolTest, MessagesRoundTripAndDamageIsRefused)
{
    // The path holds a byte that is not valid UTF-8, so it must round-trip as raw bytes.
    ExtractionProtocol::Request request{"/home/ann/caf\xe9.pdf", 1234, {}};
    request.limits.maxTime = std::chrono::milliseconds(777);
    const std::string message = ExtractionProtocol::encode(request);
    const auto back = ExtractionProtocol::decodeRequest(message);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->path, request.path);
    EXPECT_EQ(back->size, 1234);
    EXPECT_EQ(back->limits.maxTime.count(), 777);
    EXPECT_EQ(back->limits.maxPdfHeapBytes, request.limits.maxPdfHeapBytes);

    Extraction extraction;
    extraction.text = "lantern words";
    extraction.format = "pdf";
    extraction.truncated = true;
    extraction.bytesRead = 99;
    const std::string answer = ExtractionProtocol::encode(extraction);
    const auto decoded = ExtractionProtocol::decodeExtraction(answer, 100);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->text, "lantern words");
    EXPECT_TRUE(decoded->truncated);
    EXPECT_FALSE(decoded->failed);
    EXPECT_EQ(decoded->bytesRead, 99);
    // More text than asked for, a message cut short or grown, a path with a NUL.
    EXPECT_FALSE(ExtractionProtocol::decodeExtraction(answer, 5));
    // Every proper prefix, the empty one included, must be refused.
    for (size_t cut = 0; cut < answer.size(); ++cut)
        EXPECT_FALSE(ExtractionProtocol::decodeExtraction(answer.substr(0, cut), 100)) << cut;
    EXPECT_FALSE(ExtractionProtocol::decodeExtraction(answer + "x", 100));
    EXPECT_FALSE(ExtractionProtocol::decodeRequest(message.substr(0, message.size() - 1)));
    // Three bytes with a NUL in the middle; the encoded request must not decode.
    request.path = std::string("a\0b", 3);
    EXPECT_FALSE(ExtractionProtocol::decodeRequest(ExtractionProtocol::encode(request)));
}

} // namespace
