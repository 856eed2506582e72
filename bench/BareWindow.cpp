// The yardstick for start-up time and memory: the least a Qt Widgets program
// with a window like the game's does. A main window with a menu bar of plain
// actions over a fixed 600 x 400 area, shown, and the event loop.

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.menuBar()->setNativeMenuBar(false);
    window.menuBar()->addAction(QStringLiteral("&File"));
    window.menuBar()->addAction(QStringLiteral("0"));
    auto *area = new QWidget(&window);
    area->setFixedSize(600, 400);
    window.setCentralWidget(area);
    window.show();
    return app.exec();
}
