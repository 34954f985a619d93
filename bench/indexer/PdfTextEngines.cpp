// The text of PDF files by each PDF library Debian packages, side by side:
// time, memory and words recovered on the same files, one library per run.
//   lf_bench_pdf_text ENGINE [--words FILE] PDF...   (or the PDFs one a line on stdin)
// ENGINE: poppler (its physical layout, as the indexer read PDFs before),
// mupdf, qtpdf (PDFium through Qt PDF).
// Prints one tab-separated line: engine, files, words, distinct words,
// files without text, CPU seconds, wall seconds, peak resident MB. --words
// writes the distinct words (lower case), one a line, for comparing engines.
#include "indexer/PdfText.h"

#include <QCoreApplication>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>
#include <string>
#include <sys/resource.h>
#include <unordered_set>
#include <vector>

namespace {

struct Counts
{
    long long words = 0;
    long long empty = 0; // files that gave no text at all
    std::unordered_set<QString> distinct;
};

void countWords(const std::string& utf8, Counts& counts)
{
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool inWord =
            i < text.size() && (text.at(i).isLetterOrNumber() || text.at(i).isMark());
        if (inWord && start < 0)
            start = i;
        if (!inWord && start >= 0) {
            ++counts.words;
            counts.distinct.insert(text.mid(start, i - start).toLower());
            start = -1;
        }
    }
}

void quiet(const std::string&, void*) {}

// The indexer's time limit per file, checked between pages as it does.
class PageClock
{
public:
    bool passed() const { return std::chrono::steady_clock::now() >= m_end; }

private:
    std::chrono::steady_clock::time_point m_end =
        std::chrono::steady_clock::now() + std::chrono::seconds(20);
};

std::string popplerText(const std::string& path)
{
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path));
    if (!document || document->is_locked())
        return {};
    std::string text;
    const int count = document->pages();
    const PageClock clock;
    for (int i = 0; i < count && !clock.passed(); ++i) {
        std::unique_ptr<poppler::page> page(document->create_page(i));
        if (!page)
            continue;
        const poppler::byte_array utf8 = page->text().to_utf8();
        text.append(utf8.begin(), utf8.end());
        text += '\n';
    }
    return text;
}

// The indexer's own reader: MuPDF with a bounded heap.
std::string muPdfText(const std::string& path)
{
    std::string text;
    const ExtractionLimits limits;
    PdfText::append(path, limits, Deadline(limits.maxTime), text);
    return text;
}

std::string qtPdfText(const QString& path)
{
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None)
        return {};
    std::string text;
    const PageClock clock;
    for (int i = 0; i < document.pageCount() && !clock.passed(); ++i) {
        text += document.getAllText(i).text().toStdString();
        text += '\n';
    }
    return text;
}

double cpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) {
        std::cerr << "usage: lf_bench_pdf_text poppler|mupdf|qtpdf [--words FILE] [PDF...]\n";
        return 2;
    }
    const std::string engine = arguments.front();
    arguments.erase(arguments.begin());
    std::string wordsFile;
    if (arguments.size() >= 2 && arguments.front() == "--words") {
        wordsFile = arguments[1];
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    std::vector<std::string> files = arguments;
    if (files.empty())
        for (std::string line; std::getline(std::cin, line);)
            if (!line.empty())
                files.push_back(line);

    poppler::set_debug_error_function(quiet, nullptr);
    if (engine != "mupdf" && engine != "poppler" && engine != "qtpdf") {
        std::cerr << "unknown engine " << engine << "\n";
        return 2;
    }

    // Only the extraction is timed, not the counting of its words.
    Counts counts;
    double cpu = 0;
    double wall = 0;
    for (const std::string& file : files) {
        const double cpuStart = cpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        std::string text;
        if (engine == "mupdf")
            text = muPdfText(file);
        else if (engine == "qtpdf")
            text = qtPdfText(QString::fromStdString(file));
        else
            text = popplerText(file);
        cpu += cpuSeconds() - cpuStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        const long long before = counts.words;
        countWords(text, counts);
        if (counts.words == before)
            ++counts.empty;
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);

    if (!wordsFile.empty()) {
        std::vector<std::string> sorted;
        sorted.reserve(counts.distinct.size());
        for (const QString& word : counts.distinct)
            sorted.push_back(word.toStdString());
        std::sort(sorted.begin(), sorted.end());
        std::ofstream out(wordsFile);
        for (const std::string& word : sorted)
            out << word << '\n';
    }
    std::printf("%s\t%zu\t%lld\t%zu\t%lld\t%.2f\t%.2f\t%.1f\n", engine.c_str(), files.size(),
                counts.words, counts.distinct.size(), counts.empty, cpu, wall,
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
