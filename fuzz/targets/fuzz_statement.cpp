// The desktop-search statement: any text is parsed or refused with StatementError.
#include "fuzz/targets/FuzzSupport.h"
#include "indexer/StatementParser.h"
#include "indexer/StatementProvider.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLogging();
    try {
        const ParsedStatement parsed =
            StatementParser::parse(QString::fromUtf8(bytesOf(data, size)));
        if (parsed.columns.size() != static_cast<size_t>(parsed.columnNames.size()))
            fuzzFailure("a column without its name");
    } catch (const StatementError&) {
    }
    return 0;
}
