/*
 * Builds the handler from the catalogue, the address encoder, a fresh run token and the program's
 * images folder, then puts a server in front of it. start, stop and the queries forward to the
 * server; page size goes to the handler.
 */
#include "search/ResultsService.h"

#include "search/ResultsRequestHandler.h"
#include "search/ResultsServer.h"

#include <QRandomGenerator>

namespace {

// Unguessable by other pages in the browser, new at every start.
QString newRunToken()
{
    // 16 bytes from the system generator become 32 hex characters.
    QByteArray bytes(16, '\0');
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

ResultsService::ResultsService(SidebarServices& services, const QString& programFolder,
                               int pagesPer, ResultPages::AddressEncoder encodeWebAddress,
                               CatalogSource catalog, QObject* parent)
    : QObject(parent),
      m_handler(std::make_unique<ResultsRequestHandler>(
          IndexQuery(std::move(catalog)), ResultPages(std::move(encodeWebAddress), newRunToken()),
          services, programFolder + QStringLiteral("images"))),
      m_server(std::make_unique<ResultsServer>(*m_handler, services))
{
    setObjectName(QStringLiteral("Sever"));
    m_handler->setPagesPer(pagesPer);
}

// The server is reset explicitly before the handler is destroyed.
ResultsService::~ResultsService()
{
    // The server's threads use the handler: they end first.
    m_server.reset();
}

void ResultsService::start(int port)
{
    m_server->start(port);
}

void ResultsService::stop()
{
    m_server->stop();
}

bool ResultsService::isListening() const
{
    return m_server->isListening();
}

int ResultsService::port() const
{
    return m_server->port();
}

void ResultsService::setPagesPer(int pagesPer)
{
    m_handler->setPagesPer(pagesPer);
}
