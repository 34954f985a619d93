/*
 * Lists the subscribed calendars, refilling the list whenever SubscribedCalendars emits
 * calendarsChanged, and turns the buttons into calls of subscribe, updateNow and remove. Every
 * nested dialog goes through the injected runner, so a test can answer it without a modal loop. A
 * row's position is the calendar's index, which the buttons pass on.
 */
#include "organizer/SubscriptionsDialog.h"

#include "organizer/CalendarEvent.h"
#include "organizer/SubscribedCalendars.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Refresh choices in minutes, from a quarter hour to a week (10080).
const int kRefreshChoices[] = {15, 30, 60, 120, 360, 720, 1440, 10080};

// A 14 by 14 pixel square of the calendar's colour with a dark grey border along its edge.
QIcon swatch(int color)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(QColor::fromRgb(QRgb(color)));
    QPainter painter(&pixmap);
    painter.setPen(Qt::darkGray);
    painter.drawRect(0, 0, 13, 13);
    return QIcon(pixmap);
}

// The form "Subscribe…" shows: address, name and refresh interval.
class SubscribeDialog : public QDialog
{
public:
    explicit SubscribeDialog(QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("SubscribeDialog"));
        setWindowTitle(tr("Subscribe to a Calendar"));
        auto* layout = new QVBoxLayout(this);
        auto* form = new QFormLayout;
        m_address = new QLineEdit(this);
        m_address->setObjectName(QStringLiteral("SubscriptionAddress"));
        m_address->setPlaceholderText(QStringLiteral("https://, http:// or webcal://"));
        m_address->setMinimumWidth(360);
        form->addRow(tr("&Address:"), m_address);
        m_name = new QLineEdit(this);
        m_name->setObjectName(QStringLiteral("SubscriptionName"));
        m_name->setPlaceholderText(tr("The address's host"));
        form->addRow(tr("&Name:"), m_name);
        m_refresh = new QComboBox(this);
        m_refresh->setObjectName(QStringLiteral("SubscriptionRefresh"));
        for (int minutes : kRefreshChoices)
            m_refresh->addItem(tr("Every %1").arg(minutesText(minutes)), minutes);
        // The default interval is preselected by matching its minutes against the item data.
        m_refresh->setCurrentIndex(
            m_refresh->findData(CalendarSubscription::kDefaultRefreshMinutes));
        form->addRow(tr("&Refresh:"), m_refresh);
        layout->addLayout(form);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
        ok->setText(tr("Subscribe"));
        ok->setObjectName(QStringLiteral("SubscribeOk"));
        ok->setEnabled(false);
        // Subscribe stays disabled while the address is empty or only spaces; other checks are
        // left to SubscribedCalendars::subscribe.
        connect(m_address, &QLineEdit::textChanged, ok,
                [ok](const QString& text) { ok->setEnabled(!text.trimmed().isEmpty()); });
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
    }

    // Values come back trimmed; the minutes are the chosen item's data.
    CalendarSubscription subscription() const
    {
        CalendarSubscription subscription;
        subscription.url = m_address->text().trimmed();
        subscription.name = m_name->text().trimmed();
        subscription.refreshMinutes = m_refresh->currentData().toInt();
        return subscription;
    }

private:
    QLineEdit* m_address = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_refresh = nullptr;
};

} // namespace

SubscriptionsDialog::SubscriptionsDialog(SubscribedCalendars& calendars,
                                         std::function<int(QDialog&)> runner, QWidget* parent)
    : QDialog(parent), m_calendars(calendars), m_runDialog(std::move(runner))
{
    setObjectName(QStringLiteral("SubscriptionsDialog"));
    setWindowTitle(tr("Subscriptions"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(tr("Calendars shown beside your own events, read-only, "
                                "downloaded again at their refresh interval."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("SubscriptionList"));
    m_list->setHeaderLabels({tr("Calendar"), tr("Address"), tr("Refresh"), tr("State")});
    m_list->setRootIsDecorated(false);
    m_list->header()->setStretchLastSection(true);
    layout->addWidget(m_list, 1);

    auto* row = new QHBoxLayout;
    // Buttons are not auto-default, so none becomes the default button when it gets focus.
    const auto addButton = [&](const char* name, const QString& text, auto slot) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, slot);
        row->addWidget(button);
        return button;
    };
    addButton("Subscribe", tr("&Subscribe\u2026"), [this] { subscribeChosen(); });
    m_update = addButton("UpdateNow", tr("&Update Now"), [this] { updateChosen(); });
    m_remove = addButton("RemoveSubscription", tr("&Remove"), [this] { removeChosen(); });
    row->addStretch();
    addButton("CloseSubscriptions", tr("Close"), [this] { accept(); });
    layout->addLayout(row);

    // The list is refilled on every status change, so downloads running while the dialog is open
    // show their state.
    connect(&m_calendars, &SubscribedCalendars::calendarsChanged, this, &SubscriptionsDialog::fill);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &SubscriptionsDialog::updateButtons);
    fill();
    resize(640, 300);
}

void SubscriptionsDialog::fill()
{
    // The selection is kept by index across the refill: after a removal the row that moved into
    // that index is selected, and an index past the end selects nothing.
    const int chosen = chosenIndex();
    m_list->clear();
    const auto& calendars = m_calendars.calendars();
    for (std::size_t i = 0; i < calendars.size(); ++i) {
        const SubscribedCalendars::Calendar& calendar = calendars[i];
        auto* item = new QTreeWidgetItem(
            m_list, {calendar.subscription.name, calendar.subscription.url,
                     minutesText(calendar.subscription.refreshMinutes), calendar.status});
        // The swatch uses the same index-based colour as the calendar's events.
        item->setIcon(0, swatch(SubscribedCalendars::colorAt(i)));
        item->setToolTip(3, calendar.status);
        if (int(i) == chosen)
            item->setSelected(true);
    }
    // The first three columns fit their contents, the address is held to at most 260 pixels, and
    // the state column stretches.
    for (int column = 0; column < 3; ++column)
        m_list->resizeColumnToContents(column);
    m_list->setColumnWidth(1, std::min(m_list->columnWidth(1), 260));
    updateButtons();
}

int SubscriptionsDialog::chosenIndex() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    // Rows are added in calendar order, so the row index is the calendar's index.
    return selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.first());
}

void SubscriptionsDialog::updateButtons()
{
    const bool any = chosenIndex() >= 0;
    m_update->setEnabled(any);
    m_remove->setEnabled(any);
}

void SubscriptionsDialog::subscribeChosen()
{
    // The same form is reopened after an error, so what was typed stays for correcting.
    SubscribeDialog form(this);
    for (;;) {
        // Cancelling the form ends the loop; an accepted form that subscribe refuses shows its
        // error and reopens the form.
        if (m_runDialog(form) != QDialog::Accepted)
            return;
        const QString error = m_calendars.subscribe(form.subscription());
        if (error.isEmpty())
            return;
        QMessageBox box(QMessageBox::Warning, tr("Subscribe"), error, QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("SubscribeError"));
        box.setTextFormat(Qt::PlainText);
        m_runDialog(box);
    }
}

void SubscriptionsDialog::updateChosen()
{
    // updateNow ignores a calendar that is already downloading.
    if (const int index = chosenIndex(); index >= 0)
        m_calendars.updateNow(std::size_t(index));
}

void SubscriptionsDialog::removeChosen()
{
    const int index = chosenIndex();
    if (index < 0)
        return;
    const QString name = m_calendars.calendars()[std::size_t(index)].subscription.name;
    QMessageBox box(QMessageBox::Question, tr("Remove Subscription"),
                    tr("Remove the calendar \u201c%1\u201d? Its events leave the calendar; "
                       "where it is published it stays as it is.")
                        .arg(name),
                    QMessageBox::NoButton, this);
    box.setTextFormat(Qt::PlainText);
    QPushButton* remove = box.addButton(tr("Remove"), QMessageBox::AcceptRole);
    remove->setObjectName(QStringLiteral("Confirm"));
    // Cancel is the default button, so Enter does not remove.
    box.setDefaultButton(box.addButton(QMessageBox::Cancel));
    m_runDialog(box);
    // Closing the box any way other than with Remove counts as cancelling.
    if (box.clickedButton() != remove)
        return;
    // A failed settings write leaves the calendar listed and is reported here.
    if (const QString error = m_calendars.remove(std::size_t(index)); !error.isEmpty()) {
        QMessageBox failed(QMessageBox::Warning, tr("Remove Subscription"), error, QMessageBox::Ok,
                           this);
        failed.setTextFormat(Qt::PlainText);
        m_runDialog(failed);
    }
}
