#pragma once

#include "indexer/ExtractionLimits.h"

#include <string>

// The text of a PDF file, read with MuPDF. A damaged file gives what its
// pages give (the library repairs a broken cross-reference table); an
// encrypted one gives nothing. The library's heap for one document is
// bounded by limits.maxPdfHeapBytes: past it the pages that need more are left out.
namespace PdfText {

// Appends the text within the limits; false when a limit cut it short.
bool append(const std::string& path, const ExtractionLimits& limits, const Deadline& deadline,
            std::string& out);

} // namespace PdfText
