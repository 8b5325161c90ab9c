#pragma once

// Notes a widget's next paint, so that a benchmark can run the event loop until what it changed is on screen.

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace plovik::bench {

class PaintWatch final : public QObject {
public:
    explicit PaintWatch(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~PaintWatch() override {
        if (m_widget) m_widget->removeEventFilter(this);
    }

    bool painted() const { return m_painted; }
    void reset() { m_painted = false; }
    // Runs the event loop until the widget has been painted, and the paint has ended.
    void waitForPaint() {
        while (!m_painted) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_widget && event->type() == QEvent::Paint) m_painted = true;
        return false;
    }

private:
    QPointer<QWidget> m_widget;
    bool m_painted = false;
};

}  // namespace plovik::bench
