#pragma once

#include <QStringView>

#include <string_view>

// The order the results pages sort names and paths in: by their text, case
// ignored (QString's case folding), so "b.txt" comes before "C.txt". Paths are
// the bytes of the file system, read as UTF-8 (what is no UTF-8 reads as U+FFFD).
namespace PathOrder {

int compare(QStringView a, QStringView b);
// The same for UTF-8 bytes, quickly while both are ASCII.
int compareUtf8(std::string_view a, std::string_view b);
// The last components of two paths.
int compareNames(std::string_view a, std::string_view b);
// What follows the last '/'.
std::string_view nameOf(std::string_view path);

} // namespace PathOrder
