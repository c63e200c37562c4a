#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle("KOVA Quarrow Zuz");
    w.resize(1500, 940);
    w.show();
    return app.exec();
}
