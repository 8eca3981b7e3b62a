// The reference of the start-up benchmark: the smallest Qt program that shows a window.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Reference"));
    window.resize(640, 480);
    window.show();
    return application.exec();
}
