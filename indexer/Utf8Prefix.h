#pragma once

#include <cstddef>
#include <string_view>

// The length of text's longest start of at most maxBytes that ends on a
// character boundary (text is UTF-8): no sequence cut there or by the text's end.
size_t utf8Prefix(std::string_view text, size_t maxBytes);
