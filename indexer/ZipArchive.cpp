/*
 * Reads members of a ZIP archive opened read-only through libzip and charges two counters.
 * m_budget caps the uncompressed bytes that all reads together may take. m_bytesRead estimates the
 * bytes taken from disk, using ZIP header sizes. A failed open leaves every query empty or false.
 */
#include "indexer/ZipArchive.h"

#include <algorithm>
#include <cstring>
#include <zip.h>

ZipArchive::ZipArchive(const std::string& path, size_t budget) : m_budget(budget)
{
    int error = 0;
    m_zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
    // The central directory, about: a fixed part and the name of each member.
    if (m_zip) {
        const zip_int64_t count = zip_get_num_entries(m_zip, 0);
        // 22 bytes for the end-of-central-directory record, plus 46 bytes and the name for each
        // central directory header.
        m_bytesRead = 22;
        for (zip_int64_t i = 0; i < count; ++i)
            if (const char* name = zip_get_name(m_zip, static_cast<zip_uint64_t>(i), 0))
                m_bytesRead += 46 + static_cast<long long>(std::strlen(name));
    }
}

ZipArchive::~ZipArchive()
{
    // zip_discard closes the archive without writing anything back.
    if (m_zip)
        zip_discard(m_zip);
}

std::vector<std::string> ZipArchive::names() const
{
    std::vector<std::string> names;
    if (!m_zip)
        return names;
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(m_zip, static_cast<zip_uint64_t>(i), 0))
            names.emplace_back(name);
    return names;
}

bool ZipArchive::contains(const std::string& name) const
{
    return m_zip && zip_name_locate(m_zip, name.c_str(), 0) >= 0;
}

bool ZipArchive::read(const std::string& name, std::string& out)
{
    // A spent budget fails the read and marks the archive exhausted; a failed open does not.
    if (!m_zip || m_budget == 0) {
        m_exhausted = m_exhausted || m_budget == 0;
        return false;
    }
    zip_file_t* file = zip_fopen(m_zip, name.c_str(), 0);
    if (!file)
        return false;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(m_zip, name.c_str(), 0, &stat) == 0 && (stat.valid & ZIP_STAT_COMP_SIZE))
        m_bytesRead +=
            static_cast<long long>(stat.comp_size) + 30 + static_cast<long long>(name.size());
    char buffer[65536];
    bool ok = true;
    while (true) {
        // Never asks for more than what is left of the budget. When the budget reaches zero,
        // m_exhausted is set and out keeps a truncated member, while ok stays true.
        const size_t want = std::min(sizeof buffer, m_budget);
        if (want == 0) {
            m_exhausted = true;
            break;
        }
        const zip_int64_t got = zip_fread(file, buffer, want);
        if (got < 0) {
            ok = false; // damaged data: keep what was read
            break;
        }
        if (got == 0)
            break;
        out.append(buffer, static_cast<size_t>(got));
        m_budget -= static_cast<size_t>(got);
    }
    zip_fclose(file);
    return ok;
}
