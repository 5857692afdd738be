// The plain Qt 6 program that spawn_bench starts against qncorvel: one main
// window with an MDI area holding one child window, the child placed as the
// example's window is, and the caption "Hello started" set once the child is
// shown (as the example's start group sets its frame caption after its first
// window opened).
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow frame;
    auto* area = new QMdiArea;
    frame.setCentralWidget(area);
    frame.resize(800, 600);
    frame.show();
    QMdiSubWindow* child = area->addSubWindow(new QWidget);
    child->setWindowTitle("Hello");
    child->setGeometry(40, 40, 400, 240);
    child->show();
    frame.setWindowTitle("Hello started");
    return app.exec();
}
