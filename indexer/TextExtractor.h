#pragma once

#include "indexer/ExtractionLimits.h"

#include <optional>
#include <string>
#include <string_view>

// What a file yields for the catalogue.
struct Extraction
{
    std::string text;        // UTF-8; empty for files indexed by name only
    bool truncated = false;  // a limit stopped the reading early
    bool failed = false;     // the file could not be read at all
    std::string format;      // what it was read as, for the log ("pdf", "html", "binary" ...)
    long long bytesRead = 0; // what reading took from the disk, for the read budget
    bool tookReaderDown =
        false;              // reading it crashed or hung its reader twice: name only from now on
    bool abandoned = false; // the reading was called off (the indexer stops): nothing to keep
};

// Reads the formats that need a document library (PDF, the zip containers)
// somewhere a crash or a hang in that library cannot reach the caller.
class DocumentReader
{
public:
    virtual ~DocumentReader() = default;
    // Nothing when it cannot: the caller then reads the file itself.
    virtual std::optional<Extraction> read(const std::string& path, long long size,
                                           const ExtractionLimits& limits) = 0;
};

// Picks the reader for a file by its first bytes and its extension, and reads
// its text within the limits. Never throws: a broken file gives what could be
// read, a binary file no text.
class TextExtractor
{
public:
    explicit TextExtractor(ExtractionLimits limits = {}) : m_limits(limits) {}
    // With documents, the formats that need a document library are read by it.
    Extraction extract(const std::string& nativePath, long long size,
                       DocumentReader* documents = nullptr) const;
    const ExtractionLimits& limits() const { return m_limits; }
    // Whether the name says the file is read by the document library; its
    // first bytes may still say otherwise.
    static bool isDocumentName(std::string_view nativePath);

private:
    ExtractionLimits m_limits;
};
