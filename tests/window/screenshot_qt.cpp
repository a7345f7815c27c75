// Takes a picture of the Qt window after a lookup of its first argument,
// with the databases beside this program, into the PNG file of its second
// argument. Run by scripts/screenshots.sh on a virtual display.
#include "fm_ip.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    ostrel::fmIP window(ostrel::SiteHost{ostrel::DefaultSiteHost, {}});
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    window.controls().txIP->setText(QString::fromLocal8Bit(argv[1]));
    window.controls().cmSearch->click();
    QTest::qWait(200);
    return window.grab().save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
