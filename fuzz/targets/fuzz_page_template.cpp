// Page templates: any lines, tags or not, with handlers that answer tags of
// their own; answers are never scanned for tags again.
#include "fuzz/targets/FuzzSupport.h"
#include "search/PageTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLogging();
    const QStringList lines = QString::fromUtf8(bytesOf(data, size)).split(QLatin1Char('\n'));
    const PageTemplate page(lines);
    const QString echoed = page.content(
        [](const QString& name) { return QStringLiteral("<#") + name + QStringLiteral(">"); });
    const QString blank = page.content([](const QString&) { return QString(); });
    if (blank.size() > echoed.size() + 2 * lines.size())
        fuzzFailure("removing tags made the page longer");
    return 0;
}
