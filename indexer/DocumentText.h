#pragma once

#include "indexer/ExtractionLimits.h"

#include <string>

// Text of the zip containers (OpenDocument, Office Open XML, EPUB) through
// libzip. Appends to out within the limits and returns false when a limit cut
// the text short; a damaged document gives what could be read.
namespace DocumentText {

enum class Container
{
    OpenDocument,
    WordDocument,
    Workbook,
    Presentation,
    Epub,
};
// bytesRead gets what was taken from the disk.
bool appendContainer(const std::string& path, Container kind, const ExtractionLimits& limits,
                     const Deadline& deadline, std::string& out, long long& bytesRead);

} // namespace DocumentText
