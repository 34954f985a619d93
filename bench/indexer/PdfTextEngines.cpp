// The text of PDF files by each PDF library Debian packages, side by side:
// time, memory and words recovered on the same files, one library per run.
//   lf_bench_pdf_text ENGINE [--words FILE] PDF...   (or the PDFs one a line on stdin)
// ENGINE: poppler (its physical layout, as the indexer read PDFs before),
// mupdf, qtpdf (PDFium through Qt PDF).
// Prints one tab-separated line: engine, files, pages, words, distinct words,
// files without text, CPU seconds, wall seconds, peak resident MB. --words
// writes the distinct words (lower case), one a line, for comparing engines.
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
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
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
    long long pages = 0;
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

std::string popplerText(const std::string& path, long long& pages)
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
        ++pages;
        const poppler::byte_array utf8 = page->text().to_utf8();
        text.append(utf8.begin(), utf8.end());
        text += '\n';
    }
    return text;
}

// MuPDF reports errors by longjmp: nothing with a destructor is made inside
// its try blocks, and what they change is declared volatile (fz_var).
// The indexer reads one document after another: resources kept for the next
// page are worth a little memory, not the library's default 256 MB.
constexpr size_t kStoreBytes = 16u << 20;

class MuPdf
{
public:
    MuPdf() : m_context(fz_new_context(nullptr, nullptr, kStoreBytes))
    {
        fz_set_warning_callback(
            m_context, [](void*, const char*) {}, nullptr);
        fz_set_error_callback(
            m_context, [](void*, const char*) {}, nullptr);
        fz_register_document_handlers(m_context);
    }
    ~MuPdf() { fz_drop_context(m_context); }

    std::string text(const std::string& path, long long& pages)
    {
        std::string text;
        fz_document* document = open(path);
        if (!document)
            return text;
        const int count = pageCount(document);
        const PageClock clock;
        int failedInARow = 0;
        // A page tree that claims two billion pages ends with the pages it has.
        for (int i = 0; i < count && !clock.passed() && failedInARow < 100; ++i) {
            fz_buffer* buffer = pageText(document, i);
            failedInARow = buffer ? 0 : failedInARow + 1;
            if (!buffer)
                continue;
            ++pages;
            unsigned char* data = nullptr;
            const size_t size = fz_buffer_storage(m_context, buffer, &data);
            text.append(reinterpret_cast<const char*>(data), size);
            fz_drop_buffer(m_context, buffer);
            // The objects a page parsed stay cached in the document until it
            // is closed, some 80 bytes per kilobyte of file: let them go.
            if (i % 64 == 63)
                if (pdf_document* pdf = pdf_document_from_fz_document(m_context, document))
                    pdf_clear_xref(m_context, pdf);
        }
        fz_drop_document(m_context, document);
        return text;
    }

private:
    fz_document* open(const std::string& path)
    {
        fz_document* document = nullptr;
        fz_var(document);
        fz_try(m_context)
        {
            document = fz_open_document(m_context, path.c_str());
        }
        fz_catch(m_context)
        {
            return nullptr;
        }
        return document;
    }

    int pageCount(fz_document* document)
    {
        int count = 0;
        fz_var(count);
        fz_try(m_context)
        {
            if (!fz_needs_password(m_context, document))
                count = fz_count_pages(m_context, document);
        }
        fz_catch(m_context)
        {
            return 0;
        }
        return count;
    }

    fz_buffer* pageText(fz_document* document, int number)
    {
        fz_page* page = nullptr;
        fz_stext_page* stext = nullptr;
        fz_buffer* buffer = nullptr;
        fz_var(page);
        fz_var(stext);
        fz_var(buffer);
        fz_try(m_context)
        {
            page = fz_load_page(m_context, document, number);
            fz_stext_options options{};
            stext = fz_new_stext_page_from_page(m_context, page, &options);
            buffer = fz_new_buffer_from_stext_page(m_context, stext);
        }
        fz_always(m_context)
        {
            fz_drop_stext_page(m_context, stext);
            fz_drop_page(m_context, page);
        }
        fz_catch(m_context)
        {
            return nullptr;
        }
        return buffer;
    }

    fz_context* m_context;
};

std::string qtPdfText(const QString& path, long long& pages)
{
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None)
        return {};
    std::string text;
    const PageClock clock;
    for (int i = 0; i < document.pageCount() && !clock.passed(); ++i) {
        ++pages;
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
    std::unique_ptr<MuPdf> mupdf;
    if (engine == "mupdf")
        mupdf = std::make_unique<MuPdf>();
    else if (engine != "poppler" && engine != "qtpdf") {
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
        if (mupdf)
            text = mupdf->text(file, counts.pages);
        else if (engine == "qtpdf")
            text = qtPdfText(QString::fromStdString(file), counts.pages);
        else
            text = popplerText(file, counts.pages);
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
    std::printf("%s\t%zu\t%lld\t%lld\t%zu\t%lld\t%.2f\t%.2f\t%.1f\n", engine.c_str(), files.size(),
                counts.pages, counts.words, counts.distinct.size(), counts.empty, cpu, wall,
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
