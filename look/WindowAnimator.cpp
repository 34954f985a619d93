/*
 * Installed once as an application-wide event filter that watches Show events. A dialog shown as a
 * window fades in through its window opacity. A tab widget shown for the first time is marked and
 * connected, so each later page change fades the new page in through a temporary opacity effect.
 * Both fades are skipped on platforms without window opacity.
 */
#include "look/WindowAnimator.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTabWidget>

namespace {

// A dynamic property that marks a tab widget as already connected, so repeated Show events do not
// add a second connection.
const char* const kWatchedTabs = "lfTabFade";

bool platformFades()
{
    // Offscreen and minimal platforms have no window opacity; a fade there
    // would only delay tests that grab the window.
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace

void WindowAnimator::install(QApplication* application)
{
    // A child WindowAnimator means install has already run; a second filter would start two fades
    // on each show.
    if (!application || application->findChild<WindowAnimator*>())
        return;
    application->installEventFilter(new WindowAnimator(application));
}

bool WindowAnimator::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && qobject_cast<QDialog*>(widget))
            fadeInWindow(widget);
        if (auto* tabs = qobject_cast<QTabWidget*>(widget))
            watchTabs(tabs);
    }
    // Events are never consumed; the filter only watches them.
    return QObject::eventFilter(watched, event);
}

void WindowAnimator::fadeInWindow(QWidget* window)
{
    if (!platformFades())
        return;
    auto* fade = new QPropertyAnimation(window, "windowOpacity", window);
    fade->setDuration(kWindowShowMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void WindowAnimator::watchTabs(QTabWidget* tabs)
{
    if (tabs->property(kWatchedTabs).toBool())
        return;
    tabs->setProperty(kWatchedTabs, true);
    // The tab widget is the context, so the connection ends with it; the page shown before the
    // first change is never faded.
    connect(tabs, &QTabWidget::currentChanged, tabs, [tabs](int index) {
        QWidget* page = tabs->widget(index);
        // A page that already has an effect of its own keeps it.
        if (!page || !platformFades() || page->graphicsEffect())
            return;
        auto* effect = new QGraphicsOpacityEffect(page);
        page->setGraphicsEffect(effect);
        // Owned by the page: removing the effect at the end deletes the effect.
        auto* fade = new QPropertyAnimation(effect, "opacity", page);
        fade->setDuration(kTabChangeMs);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        QPointer<QWidget> guard(page);
        connect(fade, &QPropertyAnimation::finished, page, [guard] {
            if (guard)
                guard->setGraphicsEffect(nullptr);
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    });
}
