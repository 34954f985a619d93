#include "indexer/PdfText.h"

#include "indexer/IndexerLog.h"
#include "indexer/MarkupText.h"

#include <algorithm>
#include <cstdlib>
#include <malloc.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace {

// Counts what the library holds and refuses what would pass the limit; the
// library then frees what it keeps for reuse and tries again, or gives up on the page.
struct HeapBudget
{
    size_t used = 0;
    size_t limit = 0;
    bool exceeded = false;

    bool allows(size_t more)
    {
        if (more <= limit - std::min(used, limit))
            return true;
        exceeded = true;
        return false;
    }
};

void* budgetMalloc(void* user, size_t size)
{
    auto& budget = *static_cast<HeapBudget*>(user);
    if (!budget.allows(size))
        return nullptr;
    void* block = std::malloc(size);
    if (block)
        budget.used += malloc_usable_size(block);
    return block;
}

void* budgetRealloc(void* user, void* old, size_t size)
{
    auto& budget = *static_cast<HeapBudget*>(user);
    const size_t before = old ? malloc_usable_size(old) : 0;
    if (size > before && !budget.allows(size - before))
        return nullptr;
    void* block = std::realloc(old, size);
    if (block) {
        budget.used -= before;
        budget.used += malloc_usable_size(block);
    }
    return block;
}

void budgetFree(void* user, void* block)
{
    if (!block)
        return;
    static_cast<HeapBudget*>(user)->used -= malloc_usable_size(block);
    std::free(block);
}

void logError(void*, const char* message)
{
    qCDebug(lcIndexer) << "pdf:" << message;
}

void ignoreWarning(void*, const char*) {}

// MuPDF reports errors by longjmp: each call into it sits in a function of
// its own with nothing to destroy, and what a try block changes is fz_var.
fz_document* openDocument(fz_context* ctx, const char* path)
{
    fz_document* document = nullptr;
    fz_var(document);
    fz_try(ctx)
    {
        document = fz_open_document(ctx, path);
    }
    fz_catch(ctx)
    {
        return nullptr;
    }
    return document;
}

// Pages of a document that opens without a password; 0 for any other.
int pageCount(fz_context* ctx, fz_document* document)
{
    int count = 0;
    fz_var(count);
    fz_try(ctx)
    {
        if (!fz_needs_password(ctx, document))
            count = fz_count_pages(ctx, document);
    }
    fz_catch(ctx)
    {
        return 0;
    }
    return count;
}

// The text of one page as UTF-8 lines, or null when the page cannot be read.
fz_buffer* pageText(fz_context* ctx, fz_document* document, int number)
{
    fz_page* page = nullptr;
    fz_stext_page* text = nullptr;
    fz_buffer* buffer = nullptr;
    fz_var(page);
    fz_var(text);
    fz_var(buffer);
    fz_try(ctx)
    {
        page = fz_load_page(ctx, document, number);
        const fz_stext_options options{};
        text = fz_new_stext_page_from_page(ctx, page, &options);
        buffer = fz_new_buffer_from_stext_page(ctx, text);
    }
    fz_always(ctx)
    {
        fz_drop_stext_page(ctx, text);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx)
    {
        return nullptr;
    }
    return buffer;
}

// The text of a PDF page's contents, drawn straight from the page's object:
// loading the page the usual way also resolves every link's destination,
// which in a long manual walks the whole tree of named destinations on each
// page, a quarter of the time spent on such documents. Null when the page
// cannot be read.
fz_buffer* contentsText(fz_context* ctx, pdf_document* document, int number)
{
    fz_stext_page* text = nullptr;
    fz_device* device = nullptr;
    pdf_processor* processor = nullptr;
    fz_buffer* buffer = nullptr;
    fz_var(text);
    fz_var(device);
    fz_var(processor);
    fz_var(buffer);
    fz_try(ctx)
    {
        pdf_obj* page = pdf_lookup_page_obj(ctx, document, number);
        fz_rect box;
        fz_matrix transform;
        pdf_page_obj_transform(ctx, page, &box, &transform);
        text = fz_new_stext_page(ctx, fz_transform_rect(box, transform));
        const fz_stext_options options{};
        device = fz_new_stext_device(ctx, text, &options);
        processor =
            pdf_new_run_processor(ctx, device, transform, "View", nullptr, nullptr, nullptr);
        pdf_process_contents(ctx, processor, document,
                             pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources)),
                             pdf_dict_get(ctx, page, PDF_NAME(Contents)), nullptr);
        pdf_close_processor(ctx, processor);
        fz_close_device(ctx, device);
        buffer = fz_new_buffer_from_stext_page(ctx, text);
    }
    fz_always(ctx)
    {
        pdf_drop_processor(ctx, processor);
        fz_drop_device(ctx, device);
        fz_drop_stext_page(ctx, text);
    }
    fz_catch(ctx)
    {
        return nullptr;
    }
    return buffer;
}

void forgetParsedObjects(fz_context* ctx, fz_document* document)
{
    fz_try(ctx)
    {
        if (pdf_document* pdf = pdf_document_from_fz_document(ctx, document))
            pdf_clear_xref(ctx, pdf);
    }
    fz_catch(ctx) {}
}

// One document's context: its own heap budget and resource store, so that
// readers on other threads share nothing with it.
class Context
{
public:
    explicit Context(size_t heapLimit)
    {
        m_budget.limit = heapLimit;
        m_allocator = {&m_budget, budgetMalloc, budgetRealloc, budgetFree};
        // Resources kept between pages are worth a little memory, not the default 256 MB.
        m_ctx = fz_new_context(&m_allocator, nullptr, std::min<size_t>(heapLimit / 4, 16u << 20));
        if (!m_ctx)
            return;
        fz_set_error_callback(m_ctx, logError, nullptr);
        fz_set_warning_callback(m_ctx, ignoreWarning, nullptr);
        fz_try(m_ctx)
        {
            fz_register_document_handlers(m_ctx);
        }
        fz_catch(m_ctx)
        {
            fz_drop_context(m_ctx);
            m_ctx = nullptr;
        }
    }
    ~Context()
    {
        if (m_ctx)
            fz_drop_context(m_ctx);
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    fz_context* get() const { return m_ctx; }
    bool heapExceeded() const { return m_budget.exceeded; }

private:
    HeapBudget m_budget;
    fz_alloc_context m_allocator{};
    fz_context* m_ctx = nullptr;
};

} // namespace

bool PdfText::append(const std::string& path, const ExtractionLimits& limits,
                     const Deadline& deadline, std::string& out)
{
    const Context context(limits.maxPdfHeapBytes);
    fz_context* ctx = context.get();
    if (!ctx)
        return false;
    fz_document* document = openDocument(ctx, path.c_str());
    if (!document)
        return !context.heapExceeded(); // unreadable: the name is all there is
    const size_t start = out.size();
    const int pages = pageCount(ctx, document);
    pdf_document* pdf = pdf_document_from_fz_document(ctx, document);
    bool complete = true;
    int failedInARow = 0;
    // A page tree that claims two billion pages ends with the pages it has.
    for (int i = 0; i < pages && failedInARow < 100; ++i) {
        if (deadline.passed()) {
            complete = false;
            break;
        }
        fz_buffer* buffer = pdf ? contentsText(ctx, pdf, i) : pageText(ctx, document, i);
        failedInARow = buffer ? 0 : failedInARow + 1;
        if (buffer) {
            unsigned char* data = nullptr;
            const size_t size = fz_buffer_storage(ctx, buffer, &data);
            const size_t used = out.size() - start;
            complete = MarkupText::appendPlain(
                std::string_view(reinterpret_cast<const char*>(data), size), out,
                used >= limits.maxTextBytes ? 0 : limits.maxTextBytes - used);
            fz_drop_buffer(ctx, buffer);
            if (!complete)
                break;
        }
        // The objects the pages parsed stay cached until the document is
        // closed, tens of megabytes for a long manual: let them go now and then.
        if (i % 64 == 63)
            forgetParsedObjects(ctx, document);
    }
    fz_drop_document(ctx, document);
    return complete && !context.heapExceeded();
}
