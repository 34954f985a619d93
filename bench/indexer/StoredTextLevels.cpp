// What the catalogue's stored text would weigh, and cost to write, at other
// zstd settings: reads every text a catalogue keeps, takes the start the
// catalogue keeps now, and compresses it again at each setting.
//   lf_bench_stored_text <catalogue>
// Prints one line a setting: name, stored MB, compression CPU seconds, and
// both as ratios of level 3 (the catalogue's).
#include "indexer/Sqlite.h"
#include "indexer/StoredText.h"
#include "indexer/Utf8Prefix.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>
#include <zdict.h>
#include <zstd.h>

namespace {

// Returns the CPU time used so far by the whole process, across all its threads, in seconds, so
// the figure counts compression work and not time spent waiting.
double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// One row of the comparison: a zstd level, whether long-distance matching is on, and whether the
// trained dictionary is used.
struct Setting
{
    const char* name;
    int level;
    bool longMode;
    bool dictionary;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: lf_bench_stored_text <catalogue>\n", stderr);
        return 2;
    }
    std::vector<std::string> texts;
    size_t plainBytes = 0;
    try {
        SqliteDb catalog;
        catalog.open(argv[1], SQLITE_OPEN_READONLY);
        SqliteStmt stored(catalog, "SELECT text FROM stored ORDER BY id");
        while (stored.step()) {
            std::optional<std::string> text = StoredText::decompress(stored.blob(0));
            // A text that fails to decompress is skipped, so it counts in neither the text count
            // nor the byte total.
            if (!text)
                continue;
            // Cuts each text to the length utf8Prefix gives for StoredText::kKeptBytes, so every
            // setting compresses the same start the catalogue keeps.
            text->resize(utf8Prefix(*text, StoredText::kKeptBytes));
            plainBytes += text->size();
            texts.push_back(std::move(*text));
        }
    } catch (const SqliteError& error) {
        std::fprintf(stderr, "lf_bench_stored_text: %s\n", error.what());
        return 1;
    }
    std::printf("%zu texts, %.1f MB kept before compression\n", texts.size(), plainBytes / 1e6);

    // A dictionary trained on every 20th text, as a catalogue could keep one.
    std::string samples;
    std::vector<size_t> sampleSizes;
    for (size_t i = 0; i < texts.size(); i += 20) {
        // Each sample is capped at 64 KiB (65536 bytes). With 1000 texts, indices 0, 20, …, 980
        // give 50 samples.
        const size_t n = std::min<size_t>(texts[i].size(), 64u << 10);
        samples.append(texts[i], 0, n);
        sampleSizes.push_back(n);
    }
    // Capacity of 112640 bytes (110 KiB), the most the trainer may write; the result is cut to the
    // trained size below.
    std::string dictionary(112640, '\0');
    const size_t dictionarySize =
        ZDICT_trainFromBuffer(dictionary.data(), dictionary.size(), samples.data(),
                              sampleSizes.data(), static_cast<unsigned>(sampleSizes.size()));
    // If training fails, the dictionary is left empty, and the check at the top of the loop then
    // skips every dictionary setting.
    dictionary.resize(ZDICT_isError(dictionarySize) ? 0 : dictionarySize);

    const Setting settings[] = {
        {"level 1", 1, false, false},           {"level 3", 3, false, false},
        {"level 3 long", 3, true, false},       {"level 3 dictionary", 3, false, true},
        {"level 6", 6, false, false},           {"level 9", 9, false, false},
        {"level 12", 12, false, false},         {"level 19", 19, false, false},
        {"level 6 dictionary", 6, false, true},
    };
    // Both stay 0 until plain level 3 has run. Level 1 is listed first, so its line prints without
    // ratios.
    double baseBytes = 0;
    double baseSeconds = 0;
    const std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(ZSTD_createCCtx(),
                                                                       ZSTD_freeCCtx);
    std::string out;
    for (const Setting& setting : settings) {
        if (setting.dictionary && dictionary.empty())
            continue;
        // Resetting the session and the parameters drops the previous setting's long mode and
        // dictionary reference before the new ones are set.
        ZSTD_CCtx_reset(context.get(), ZSTD_reset_session_and_parameters);
        ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, setting.level);
        ZSTD_CCtx_setParameter(context.get(), ZSTD_c_enableLongDistanceMatching,
                               setting.longMode ? 1 : 0);
        // Dictionary settings start with the dictionary's own size, since a catalogue using one
        // would store it as well.
        double bytes = setting.dictionary ? static_cast<double>(dictionary.size()) : 0;
        // The clock starts before ZSTD_createCDict, so preparing the dictionary counts in that
        // setting's time.
        const double start = cpuSeconds();
        const std::unique_ptr<ZSTD_CDict, decltype(&ZSTD_freeCDict)> prepared(
            setting.dictionary
                ? ZSTD_createCDict(dictionary.data(), dictionary.size(), setting.level)
                : nullptr,
            ZSTD_freeCDict);
        if (prepared)
            ZSTD_CCtx_refCDict(context.get(), prepared.get());
        for (const std::string& text : texts) {
            // ZSTD_compressBound gives the worst-case output size, so compression cannot run out
            // of room. The buffer is reused for every text and every setting.
            out.resize(ZSTD_compressBound(text.size()));
            const size_t size =
                ZSTD_compress2(context.get(), out.data(), out.size(), text.data(), text.size());
            // A failed compression adds nothing to the total.
            bytes += ZSTD_isError(size) ? 0 : static_cast<double>(size);
        }
        const double seconds = cpuSeconds() - start;
        if (setting.level == 3 && !setting.longMode && !setting.dictionary) {
            baseBytes = bytes;
            baseSeconds = seconds;
        }
        std::printf("%-20s %8.1f MB %7.2f s", setting.name, bytes / 1e6, seconds);
        // Ratios to plain level 3. For example, 32 MB against 40 MB prints size 0.800.
        if (baseBytes > 0)
            std::printf("   size %.3f  time %.2f of level 3", bytes / baseBytes,
                        seconds / baseSeconds);
        std::printf("\n");
    }
    return 0;
}
