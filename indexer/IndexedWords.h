#pragma once

#include <QByteArray>

#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <vector>

// The catalogue's index keeps no copy of the text, so taking a file out of it
// needs the words it was indexed with. The index only looks at which folded
// words a file had and how many, not where, so this keeps each folded word
// once (sorted, which packs well) and the number of words more the file had:
// a fraction of the text's size, enough to remove it. On removal the list is
// padded with its shortest word up to the file's word count.
// One instance per thread: it owns a private connection for the tokenizer.
class IndexedWords
{
public:
    // The tokenizer and its arguments, as the catalogue's schema names them.
    static constexpr const char* kTokenizerName = "unicode61";
    static constexpr const char* kTokenizerSql = "unicode61 remove_diacritics 2";

    IndexedWords();
    ~IndexedWords();
    IndexedWords(const IndexedWords&) = delete;
    IndexedWords& operator=(const IndexedWords&) = delete;

    // What to keep for text, compressed: its distinct words and padding, or
    // the text itself when some folded word would not fold back to itself.
    QByteArray pack(std::string_view text);
    // The text to hand back to the index on removal; nothing for a damaged value.
    static std::optional<std::string> unpack(const QByteArray& packed);

    // The removal text itself, or nothing when it would not tokenize to the same words.
    std::optional<std::string> removalText(std::string_view text);

private:
    template <typename Visit> void tokenize(std::string_view text, Visit visit);
    // Calls visit(sorted distinct folded words, word count) once.
    template <typename Visit> void visitDistinct(std::string_view text, Visit visit);
    // Whether each word, tokenized alone, gives itself back.
    bool foldsBack(const std::vector<std::string_view>& words);

    sqlite3* m_db = nullptr;
    fts5_tokenizer m_api{};
    Fts5Tokenizer* m_tokenizer = nullptr;
};
