# The catalogue's sources, in one list for the program's build and the fuzz
# build, which compiles them instrumented.
set(LF_CATALOG_SOURCES
  CatalogTokenizer.cpp
  FileCatalog.cpp
  IndexParameters.cpp
  IndexStatus.cpp
  IndexedWords.cpp
  IndexerLog.cpp
  IndexerPaths.cpp
  IndexerSupervisor.cpp
  PathOrder.cpp
  RelevanceRank.cpp
  SortedHits.cpp
  RowLengths.cpp
  SearchSyntax.cpp
  Sqlite.cpp
  StatementParser.cpp
  StatementProvider.cpp
  StoredText.cpp
  Utf8Prefix.cpp
  WordCharacters.cpp
  WordTokenizer.cpp
)
