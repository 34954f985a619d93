/*
 * Turns the scope's folders, the exclude patterns and the catalogue's folder into native byte
 * strings once, then answers for each name or path whether the crawler would visit it. Folders go
 * through QDir::cleanPath first, so a trailing or doubled slash does not defeat the exact
 * comparisons in skipsFolder, covers and rootOf.
 */
#include "indexer/IndexPolicy.h"

#include <QDir>
#include <QFile>

#include <fnmatch.h>

IndexPolicy::IndexPolicy(const QStringList& folders, const QStringList& excludePatterns,
                         const QString& catalogFolder)
    : m_catalogFolder(QFile::encodeName(QDir::cleanPath(catalogFolder)).toStdString())
{
    for (const QString& folder : folders)
        m_roots.push_back(QFile::encodeName(QDir::cleanPath(folder)).toStdString());
    for (const QString& pattern : excludePatterns)
        m_patterns.push_back(QFile::encodeName(pattern).toStdString());
}

bool IndexPolicy::skipsName(std::string_view name) const
{
    // An empty component and every dot-name, including . and .., count as hidden.
    if (name.empty() || name.front() == '.')
        return true;
    const std::string text(name);
    for (const std::string& pattern : m_patterns)
        if (::fnmatch(pattern.c_str(), text.c_str(), FNM_PERIOD) == 0)
            return true;
    return false;
}

bool IndexPolicy::skipsFolder(const std::string& path) const
{
    return path == m_catalogFolder;
}

bool IndexPolicy::covers(const std::string& path) const
{
    for (const std::string& root : m_roots) {
        const bool atRoot = path == root;
        // The root / already ends in a slash. For any other root the slash keeps /home/a from
        // taking in /home/ab.
        const std::string prefix = root == "/" ? root : root + "/";
        if (!atRoot && path.rfind(prefix, 0) != 0)
            continue;
        if (atRoot)
            return true;
        // Every component below the root must be one the crawler would enter.
        size_t start = prefix.size();
        bool skipped = false;
        // Under root /home/a, the path /home/a/src/.git/x checks src and then .git, which is
        // hidden, so this root does not cover it and the next root is tried.
        while (start < path.size() && !skipped) {
            size_t end = path.find('/', start);
            if (end == std::string::npos)
                end = path.size();
            skipped = skipsName(std::string_view(path).substr(start, end - start)) ||
                      skipsFolder(path.substr(0, end));
            start = end + 1;
        }
        if (!skipped)
            return true;
    }
    return false;
}

const std::string* IndexPolicy::rootOf(const std::string& path) const
{
    const std::string* innermost = nullptr;
    for (const std::string& root : m_roots) {
        // Root / holds every path; only a strictly longer root replaces the one found, so among
        // duplicate roots the first listed wins.
        const bool inside = path == root || root == "/" || path.rfind(root + "/", 0) == 0;
        if (inside && (!innermost || root.size() > innermost->size()))
            innermost = &root;
    }
    return innermost;
}
