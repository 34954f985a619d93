// Zip containers (office documents, EPUB): any bytes as each kind of
// container, read from memory through /proc/self/fd so no disk is touched.
#include "fuzz/targets/FuzzSupport.h"
#include "indexer/DocumentText.h"

#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLogging();
    // An anonymous file held in memory; if the kernel refuses one, the input is skipped.
    const int fd = memfd_create("fuzz-zip", 0);
    if (fd < 0)
        return 0;
    size_t written = 0;
    // write may take fewer bytes than asked, so it loops; a zero or failed write stops with what
    // was written.
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    // The memory file is opened again by its path, since the extractor takes a path.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    ExtractionLimits limits;
    // 1 MiB of container and 64 KiB of text; the check below holds every kind to the text limit.
    limits.maxContainerBytes = 1u << 20;
    limits.maxTextBytes = 64u << 10;
    for (DocumentText::Container kind :
         {DocumentText::Container::OpenDocument, DocumentText::Container::WordDocument,
          DocumentText::Container::Workbook, DocumentText::Container::Presentation,
          DocumentText::Container::Epub}) {
        std::string out;
        long long bytesRead = 0;
        (void)DocumentText::appendContainer(path, kind, limits, Deadline(std::chrono::seconds(5)),
                                            out, bytesRead);
        if (out.size() > limits.maxTextBytes)
            fuzzFailure("text beyond the limit");
    }
    // Closed so that descriptors do not pile up across runs.
    close(fd);
    return 0;
}
