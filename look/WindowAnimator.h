#pragma once

#include <QObject>

class QApplication;
class QTabWidget;

// Fades dialogs in over 200 ms when they are shown and a tab page in over
// 150 ms when it is chosen. Only where the platform can do it cleanly: the
// window's opacity needs a window system that supports it, so nothing
// happens on the offscreen platform, and the tab fade is removed at its end
// so the page draws normally afterwards.
class WindowAnimator : public QObject
{
    Q_OBJECT
public:
    static constexpr int kWindowShowMs = 200;
    static constexpr int kTabChangeMs = 150;

    // Watches every widget of the application; the animator belongs to it.
    static void install(QApplication* application);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowAnimator(QObject* parent) : QObject(parent) {}
    void fadeInWindow(QWidget* window);
    void watchTabs(QTabWidget* tabs);
};
