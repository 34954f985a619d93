/*
 * Runs the news panel's two headline slots. Each run starts a worker with the feed address and
 * cache folder, and runNews gets this panel as its NewsView, whose methods clear and fill the
 * NewsTable and show its first two rows. A slot is a time label, a clickable title and a smaller
 * content label; clicking a title opens the link the last fillSlot stored for that slot.
 * ShowSecond is the one that reports the data as shown.
 */
#include "feeds/NewsFeed.h"

#include "core/LFGlobals.h"
#include "core/NewsLocationsTable.h"
#include "core/SettingsChange.h"
#include "core/SidebarServices.h"
#include "feeds/FeedError.h"
#include "feeds/FeedLabel.h"
#include "feeds/FeedRules.h"

#include <QLabel>
#include <QTextDocumentFragment>

namespace {} // namespace

NewsFeed::NewsFeed(LFGlobals& globals, SidebarServices& services, ServiceAddresses addresses,
                   QWidget* panel, QMenu* optionMenu, QObject* parent)
    : FeedPanel(globals, services, std::move(addresses), panel, optionMenu,
                {"NewsTimer", 2000, "NewsIsLoadingTimer", "NIsLoading", QRect(120, 4, 70, 14),
                 "NRetrieve", "Retrieve News NOW!", "NConfigure", true},
                parent)
{
    // Slots start 4 and 53 pixels from the top; each takes 48 pixels (time at top, title at
    // top+14, content at top+28 for 20), so they do not overlap.
    m_first = addSlot(4, "NTIME1", "NTITLE1", "NCONTENT1");
    m_second = addSlot(53, "NTIME2", "NTITLE2", "NCONTENT2");
    connect(m_first.title, &FeedLabel::clicked, this, &NewsFeed::NTITLE1Click);
    connect(m_second.title, &FeedLabel::clicked, this, &NewsFeed::NTITLE2Click);
    // Raised after the slot labels are created, so it is drawn above them.
    indicatorLabel()->raise();
}

namespace {

// Feeds often carry HTML in their descriptions ("<p>Rain &amp; wind</p>"):
// show the words, never the markup.
QString readableText(const QString& description)
{
    // Text without '<' or '&' skips the HTML parse; otherwise toPlainText decodes entities and
    // simplified joins whitespace, so "<p>Rain &amp;\n wind</p>" gives "Rain & wind".
    if (!description.contains(QLatin1Char('<')) && !description.contains(QLatin1Char('&')))
        return description;
    return QTextDocumentFragment::fromHtml(description).toPlainText().simplified();
}

} // namespace

NewsFeed::Slot NewsFeed::addSlot(int top, const char* time, const char* title, const char* content)
{
    Slot slot;
    slot.time = new QLabel(m_panel);
    slot.time->setObjectName(QString::fromLatin1(time));
    slot.time->setGeometry(10, top, 100, 14);
    slot.time->setTextFormat(Qt::PlainText);
    slot.time->setStyleSheet(QStringLiteral("color: rgb(87, 87, 87);"));
    slot.title =
        new FeedLabel(QString::fromLatin1(title), QRect(10, top + 14, 190, 14), m_panel, true);
    QFont bold = slot.title->font();
    bold.setBold(true);
    slot.title->setFont(bold);
    slot.title->setStyleSheet(QStringLiteral("color: rgb(47, 91, 162);"));
    // Disabled until fillSlot puts an item in it.
    slot.title->setEnabled(false);
    slot.content =
        new FeedLabel(QString::fromLatin1(content), QRect(10, top + 28, 197, 20), m_panel);
    QFont small = slot.content->font();
    // A 10 pt label font becomes 8.5 pt.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    slot.content->setFont(small);
    return slot;
}

void NewsFeed::applySettingsChange(const SettingsChange& change)
{
    // The handler sets the configured interval again.
    if (change.concerns(SettingsChange::News))
        rearm(kAfterSaveInterval);
}

int NewsFeed::laterInterval() const
{
    return FeedRules::downloadInterval(m_globals.NewsUpdateInterval, kDefaultInterval);
}

void NewsFeed::startRun()
{
    // A feed of the user's own, when set, stands in for the chosen language's.
    const NewsRunInputs inputs{m_addresses.NewsFeed.isEmpty() ? m_globals.NewsLocation
                                                              : m_addresses.NewsFeed,
                               m_globals.UserCacheFolder};
    // inputs is captured by value, so the run keeps the address read here even if the settings
    // change before it ends.
    NewsView* target = this;
    startWorker(QStringLiteral("TNewsThread"),
                [inputs, target](FeedFetcher& fetcher, const FeedHandOver& handOver) {
                    runNews(inputs, fetcher, *target, handOver);
                });
}

void NewsFeed::NTITLE1Click()
{
    openLink(m_globals.NewsLink1);
}

void NewsFeed::NTITLE2Click()
{
    openLink(m_globals.NewsLink2);
}

void NewsFeed::StartLoading()
{
    startLoading();
}

void NewsFeed::ClearNews()
{
    m_table.clear();
}

void NewsFeed::AddItems(const std::vector<NewsDocument::Item>& items)
{
    for (const NewsDocument::Item& item : items)
        m_table.add(item);
}

void NewsFeed::fillSlot(const Slot& slot, int row, QString& link)
{
    // slotRow clamps row to the last item, so a table of one item fills both slots with it; only
    // an empty table throws.
    const NewsDocument::Item* item = m_table.slotRow(row);
    if (!item)
        throw FeedError(QStringLiteral("The news table is empty"));
    // shownTime adds the configured zone in hours as a fraction of a day (2 adds 2/24) before
    // formatting HH:mm.
    slot.time->setText(NewsTable::shownTime(item->Date, m_globals.TimeZone));
    slot.title->setEnabled(true);
    slot.title->setText(item->Title);
    slot.content->setText(readableText(item->Desc));
    link = item->Link;
    // The editions written right to left, and a feed of the user's own that is.
    const bool edition =
        m_addresses.NewsFeed.isEmpty() && NewsLocationsTable::isRightToLeft(m_globals.DefLanguage);
    // One direction for all three labels, so the time stays aligned with its title.
    const Qt::LayoutDirection direction =
        edition || item->Title.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    for (QLabel* label :
         {slot.time, static_cast<QLabel*>(slot.title), static_cast<QLabel*>(slot.content)})
        label->setLayoutDirection(direction);
}

void NewsFeed::ShowFirst()
{
    fillSlot(m_first, 0, m_globals.NewsLink1);
}

void NewsFeed::ShowSecond(DataSource source)
{
    fillSlot(m_second, 1, m_globals.NewsLink2);
    // Only the second slot reports the data as shown, so ShowFirst is expected to run before it.
    dataShown(source);
}

void NewsFeed::ShowOffline()
{
    announceFailure(QStringLiteral("Error of recieving News"),
                    QStringLiteral("Bad Internet Connetion\r\nPlease, check up connection to the "
                                   "Internet\r\nLast successful downloaded news used."));
}

void NewsFeed::ShowError()
{
    announceFailure(QStringLiteral("Error!"), QStringLiteral("Error of recieving News."));
}
