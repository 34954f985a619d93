/*
 * Compares names and paths with case ignored. The UTF-8 form folds ASCII A–Z itself and passes
 * only the tails after the first non-ASCII byte to QString's case-insensitive compare.
 */
#include "indexer/PathOrder.h"

#include <QString>

int PathOrder::compare(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

int PathOrder::compareUtf8(std::string_view a, std::string_view b)
{
    // Most names are ASCII: fold and compare bytes until either is not; an
    // equal ASCII start ends on a character boundary on both sides.
    size_t i = 0;
    const size_t common = std::min(a.size(), b.size());
    for (; i < common; ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x >= 0x80 || y >= 0x80)
            break;
        x = static_cast<unsigned char>(x >= 'A' && x <= 'Z' ? x + 32 : x);
        y = static_cast<unsigned char>(y >= 'A' && y <= 'Z' ? y + 32 : y);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // One string ran out while every byte matched after folding, so the shorter one sorts first:
    // "ab" comes before "ABc".
    if (i == common)
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    // Every byte before i is ASCII, so i lies on a character boundary in both strings and each
    // tail decodes on its own.
    const std::string_view restA = a.substr(i), restB = b.substr(i);
    return compare(QString::fromUtf8(restA.data(), static_cast<qsizetype>(restA.size())),
                   QString::fromUtf8(restB.data(), static_cast<qsizetype>(restB.size())));
}

std::string_view PathOrder::nameOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    // Without a slash the whole path is the name; a trailing slash gives an empty name.
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

int PathOrder::compareNames(std::string_view a, std::string_view b)
{
    return compareUtf8(nameOf(a), nameOf(b));
}
