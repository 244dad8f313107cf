/*
 * Turns each key into a shortcut owned by the window that runs the matching action.
 */
#include "app/desktopkeys.h"

#include <QShortcut>
#include <QWidget>

namespace velmora {

namespace {

void Bind(QWidget* w, const QKeySequence& keys, const std::function<void()>& run) {
    // An action left empty gets no shortcut, so its key stays free.
    if (!run) return;
    auto* s = new QShortcut(keys, w);
    s->setContext(Qt::WindowShortcut);
    QObject::connect(s, &QShortcut::activated, w, run);
}

}  // namespace

void InstallDesktopKeys(QWidget* window, const DesktopActions& a) {
    // Tab 0 gets Ctrl+1 and tab 5 gets Ctrl+6. Each lambda holds its own copy of the actions.
    for (int tab = 0; tab < 6; ++tab)
        if (a.showTab) Bind(window, QKeySequence(Qt::CTRL | (Qt::Key_1 + tab)), [a, tab] { a.showTab(tab); });
    Bind(window, QKeySequence(Qt::Key_F11), a.toggleFullScreen);
    Bind(window, QKeySequence(Qt::CTRL | Qt::Key_Q), a.quit);
    Bind(window, QKeySequence(Qt::Key_N), a.backToNow);
    Bind(window, QKeySequence(Qt::Key_Home), a.backToStation);
    // The equals key zooms in too, since many layouts have plus as its shifted form.
    for (int key : {int(Qt::Key_Plus), int(Qt::Key_Equal)}) Bind(window, QKeySequence(key), a.zoomIn);
    Bind(window, QKeySequence(Qt::Key_Minus), a.zoomOut);
}

}  // namespace velmora
