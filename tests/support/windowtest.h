#pragma once
// Small helpers of the window tests: running the event loop for a while or
// until something holds, and a left click delivered to a widget.

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

namespace velmora::test {

// Runs the event loop until `done` holds or `ms` milliseconds have passed.
inline void PumpUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Runs the event loop for `ms` milliseconds.
inline void Pump(int ms) {
    PumpUntil([] { return false; }, ms);
}

// A press and release of the left button at `p` (widget coordinates).
inline void ClickAt(QWidget* w, QPointF p) {
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// A test whose application reads and writes a fresh, empty data folder.
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dataDir.isValid());
        qputenv("VELMORA_DATA_FOLDER", dataDir.path().toLocal8Bit());
    }
    QString File(const QString& name) const { return dataDir.path() + "/" + name; }
    QTemporaryDir dataDir;
};

}  // namespace velmora::test
