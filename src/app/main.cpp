#include <QApplication>
#include <QIcon>

#include "app/mainwindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Velmora");
    QApplication::setOrganizationName("Velmora");
    QApplication::setApplicationVersion(VELMORA_VERSION);
    QApplication::setDesktopFileName("velmora");
    QApplication::setWindowIcon(QIcon(":/desktop/velmora.svg"));
    velmora::MainWindow window;
    window.show();
    return app.exec();
}
