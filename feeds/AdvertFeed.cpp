/*
 * A feed panel that shows two adverts, each a bold title over a body text, and opens an advert's
 * link when its title is clicked. startRun shows the loading indicator and runs runAdverts on a
 * worker thread named TAdThread, with this panel as its AdvertView. ShowAds fills all four labels
 * and keeps both links in the shared globals, where the click handlers read them. ShowError
 * reports a failed download through announceFailure.
 */
#include "feeds/AdvertFeed.h"

#include "core/LFGlobals.h"
#include "core/SidebarServices.h"
#include "feeds/FeedLabel.h"

namespace {

// Titles start disabled and in the feed's blue; ShowAds enables them once the adverts have text.
FeedLabel* addTitle(QWidget* panel, const char* name, int top)
{
    auto* title = new FeedLabel(QString::fromLatin1(name), QRect(10, top, 175, 14), panel, true);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setStyleSheet(QStringLiteral("color: rgb(47, 91, 162);"));
    title->setEnabled(false);
    return title;
}

} // namespace

AdvertFeed::AdvertFeed(LFGlobals& globals, SidebarServices& services, ServiceAddresses addresses,
                       QWidget* panel, QMenu* optionMenu, QObject* parent)
    : FeedPanel(globals, services, std::move(addresses), panel, optionMenu,
                {"AdTimer", 3000, "AIsLoadingTimer", "AIsLoading", QRect(120, 98, 70, 14),
                 "AdRetrieve", "Retrieve New Ads NOW!", "AConfigure", false},
                parent)
{
    m_title = addTitle(panel, "AdTitle", 8);
    m_body = new FeedLabel(QStringLiteral("AdBody"), QRect(10, 22, 195, 28), panel);
    m_title2 = addTitle(panel, "AdTitle2", 54);
    m_body2 = new FeedLabel(QStringLiteral("AdBody2"), QRect(10, 68, 195, 28), panel);
    connect(m_title, &FeedLabel::clicked, this, &AdvertFeed::AdTitleClick);
    connect(m_title2, &FeedLabel::clicked, this, &AdvertFeed::AdTitle2Click);
    // Labels made after the indicator would be stacked above it, so it is raised to stay visible
    // over them.
    indicatorLabel()->raise();
}

void AdvertFeed::startRun()
{
    startLoading();
    // The host and cache folder are captured by value, so the worker has its own copy and does not
    // read the panel's members.
    const AdvertRunInputs inputs{m_addresses.AdvertHost, m_globals.UserCacheFolder};
    AdvertView* target = this;
    startWorker(QStringLiteral("TAdThread"),
                [inputs, target](FeedFetcher& fetcher, const FeedHandOver& handOver) {
                    runAdverts(inputs, fetcher, *target, handOver);
                });
}

void AdvertFeed::AdTitleClick()
{
    // An advert without a link (the second of a one-advert document) opens nothing.
    openLink(m_globals.AdLink1);
}

void AdvertFeed::AdTitle2Click()
{
    openLink(m_globals.AdLink2);
}

void AdvertFeed::StopLoading()
{
    stopLoading();
}

// Both adverts are replaced together. The links stored here are what AdTitleClick and
// AdTitle2Click open later.
void AdvertFeed::ShowAds(const AdvertDocument::Adverts& adverts)
{
    m_title->setText(adverts.first.Title);
    m_title2->setText(adverts.second.Title);
    m_body->setText(adverts.first.Body);
    m_body2->setText(adverts.second.Body);
    m_globals.AdLink1 = adverts.first.Link;
    m_globals.AdLink2 = adverts.second.Link;
    m_title->setEnabled(true);
    m_title2->setEnabled(true);
    dataShown(DataSource::Download);
}

void AdvertFeed::ShowError()
{
    announceFailure(QStringLiteral("Error!"), QStringLiteral("Error of recieving advertizing!"));
}
