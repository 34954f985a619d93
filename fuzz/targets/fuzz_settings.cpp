// The settings file: any bytes are read by the profile rules, written back,
// and read again to the same values; a value written is read back unchanged.
#include "core/IniDocument.h"
#include "core/SettingsStore.h"
#include "fuzz/targets/FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLogging();
    FuzzedDataProvider input(data, size);
    const std::string valueBytes = input.ConsumeRandomLengthString(256);
    const std::string rest = input.ConsumeRemainingBytesAsString();
    IniDocument document = IniDocument::parse(QByteArray::fromStdString(rest));

    const SettingsValues values = SettingsStore::read(document);
    SettingsStore::write(document, values);
    const IniDocument reread = IniDocument::parse(document.serialize());
    if (!(SettingsStore::read(reread) == values))
        fuzzFailure("settings changed by a write and a read");

    // A value the program stores must come back as it was, trimmed and on one line.
    QString value = QString::fromUtf8(QByteArray::fromStdString(valueBytes));
    document.setValue(QStringLiteral("Main"), QStringLiteral("CurrNode"), value);
    const IniDocument stored = IniDocument::parse(document.serialize());
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const std::optional<QString> back =
        stored.value(QStringLiteral("main"), QStringLiteral("currnode"));
    if (!back || *back != value.trimmed())
        fuzzFailure("stored value read back differently");
    return 0;
}
