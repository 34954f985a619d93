/*
 * Holds one pugixml document and loads it from a web address (through the fetcher), a file or raw
 * bytes. It saves the document atomically and follows XPath steps to an element's text. Every load
 * clears m_lastError on success and sets it on failure; a failed download, open or parse also
 * resets the document. XMLValue chains select_node calls from the root, and textOf gathers
 * descendant text without recursion.
 */
#include "feeds/UseXML.h"

#include "core/AtomicFile.h"
#include "feeds/FeedError.h"
#include "feeds/FeedFetcher.h"

#include <QFile>

#include <sstream>

namespace {

// A cache or feed file larger than this is not a document we wrote or want.
constexpr qint64 kMaxFileBytes = 8 * 1024 * 1024;

bool isWebAddress(const QString& source)
{
    return source.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           source.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

} // namespace

void UseXML::XMLInit()
{
    m_document.reset();
    m_lastError.clear();
}

bool UseXML::XMLLoad(const QString& source, FeedFetcher& fetcher)
{
    if (!isWebAddress(source))
        return XMLLoadFile(source);
    try {
        // Only FeedError from the download is turned into a false result; other exceptions pass to
        // the caller.
        return XMLLoadBytes(fetcher.download(source));
    } catch (const FeedError& error) {
        m_document.reset();
        m_lastError = QString::fromUtf8(error.what());
        return false;
    }
}

bool UseXML::XMLLoadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_document.reset();
        m_lastError = QStringLiteral("Cannot open \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    // The size is checked before reading, and the read itself is also capped at kMaxFileBytes.
    if (file.size() > kMaxFileBytes) {
        m_document.reset();
        m_lastError = QStringLiteral("\"%1\" is too large").arg(path);
        return false;
    }
    return XMLLoadBytes(file.read(kMaxFileBytes));
}

bool UseXML::XMLLoadBytes(const QByteArray& bytes)
{
    // pugixml neither reads external entities nor expands ones declared in a
    // DOCTYPE, so entity bombs stay inert text.
    const pugi::xml_parse_result result =
        m_document.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()),
                               pugi::parse_default, pugi::encoding_auto);
    if (!result) {
        m_document.reset();
        m_lastError = QStringLiteral("Not an XML document: %1 at offset %2")
                          .arg(QString::fromUtf8(result.description()))
                          .arg(result.offset);
        return false;
    }
    // A buffer that parses but holds no element, such as only a comment or a declaration, is still
    // refused.
    if (!m_document.document_element()) {
        m_lastError = QStringLiteral("The document has no root element");
        return false;
    }
    m_lastError.clear();
    return true;
}

void UseXML::XMLSave(const QString& path) const
{
    std::ostringstream out;
    // Written tab-indented and always as UTF-8, whatever encoding the loaded bytes had.
    m_document.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    const std::string text = out.str();
    QString error;
    if (!AtomicFile::write(path, QByteArray::fromStdString(text), &error))
        throw FeedError(QStringLiteral("Cannot save \"%1\": %2").arg(path, error));
}

QString UseXML::XMLValue(const QStringList& steps) const
{
    pugi::xml_node node = m_document.document_element();
    if (!node)
        throw FeedError(QStringLiteral("The document has no root element"));
    // Each step is evaluated with the node reached so far as its context, and only the first match
    // is kept.
    for (qsizetype i = 0; i < steps.size(); ++i) {
        // A null node here means the previous step matched nothing, so that step is the one named.
        if (!node)
            throw FeedError(QStringLiteral("No node for \"%1\"").arg(steps[i - 1]));
        try {
            // pugixml reports a malformed expression as xpath_exception, which becomes FeedError
            // naming the step.
            node = node.select_node(steps[i].toUtf8().constData()).node();
        } catch (const pugi::xpath_exception& error) {
            throw FeedError(QStringLiteral("Bad selection \"%1\": %2")
                                .arg(steps[i], QString::fromUtf8(error.what())));
        }
    }
    return node ? textOf(node) : QString();
}

QString UseXML::textOf(const pugi::xml_node& node)
{
    // A text node given directly yields its own value.
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
        return QString::fromUtf8(node.value()).trimmed();
    std::string text;
    // Visits descendants in document order: go down to a first child when there is one, else climb
    // until an ancestor has a next sibling, stopping on reaching node.
    for (pugi::xml_node item = node.first_child(); item;) {
        if (item.type() == pugi::node_pcdata || item.type() == pugi::node_cdata)
            text += item.value();
        // Depth-first without recursion, so a deeply nested answer cannot exhaust the stack.
        if (item.first_child()) {
            item = item.first_child();
            continue;
        }
        while (item && item != node && !item.next_sibling())
            item = item.parent();
        if (!item || item == node)
            break;
        item = item.next_sibling();
    }
    // Pieces are joined as they are and trimmed only at the ends, e.g. " x", "y", " " gives "xy".
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed();
}
