// The window's controls at their places, with their texts, states and tab order.
#include "fm_ip_layout.h"
#include "form_layout.h"
#include "link_label.h"

#include <QBitmap>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

class LayoutTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void controls_data();
    void controls();
    void form();
    void tabOrder();
    void states();
    void handPointer();

private:
    QWidget *form_ = nullptr;
    ostrel::FmIpControls c{};
};

void LayoutTest::init()
{
    form_ = new QWidget;
    c = ostrel::LayOutFmIp(form_, QStringLiteral("lookup.example.org"));
}

void LayoutTest::cleanup()
{
    delete form_;
    form_ = nullptr;
}

void LayoutTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // Places in twips, as the form was drawn.
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    // The rows of the table both faces create their controls from, as the
    // Win32 window's test reads them too.
    for (const ostrel::ControlPlace &place : ostrel::fmIpControls) {
        QString text = QString::fromUtf16(place.text);
        if (place.kind == ostrel::ControlKind::LinkLabel)
            text += QStringLiteral(" lookup.example.org");
        QTest::newRow(place.name) << QString::fromLatin1(place.name) << text << place.left << place.top << place.width
                                  << place.height;
    }
}

void LayoutTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, width);
    QFETCH(int, height);

    const auto *control = form_->findChild<QWidget *>(name);
    QVERIFY(control);
    const int pixel = ostrel::twipsPerPixel;
    QCOMPARE(control->geometry(), QRect(left / pixel, top / pixel, width / pixel, height / pixel));

    QString shown;
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        shown = button->text();
    else if (const auto *label = qobject_cast<const QLabel *>(control))
        shown = label->text();
    else if (const auto *line = qobject_cast<const QLineEdit *>(control))
        shown = line->text();
    else if (const auto *box = qobject_cast<const QPlainTextEdit *>(control))
        shown = box->toPlainText();
    QCOMPARE(shown, text);
    QCOMPARE(control->font().family(), QStringLiteral("宋体"));
    QCOMPARE(control->font().pointSizeF(), 10.8);
    QCOMPARE(control->font().weight(), QFont::Normal);
}

void LayoutTest::form()
{
    QCOMPARE(form_->objectName(), QStringLiteral("fmIP"));
    QCOMPARE(form_->windowTitle(), QStringLiteral("IP地址查询工具 (lookup.example.org)"));
    QCOMPARE(form_->size(), QSize(520, 392));
    QCOMPARE(form_->minimumSize(), form_->maximumSize());
    QVERIFY(!(form_->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form_->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!form_->windowIcon().isNull());
}

void LayoutTest::tabOrder()
{
    // Labels take no focus; Tab visits the rest in this order and comes back round.
    const QStringList expected{"txIP",      "cmSearch", "txOut",   "cmLocalIP", "cmVersion",
                               "cmExtract", "cmExit",   "Option1", "txIP"};
    QStringList visited;
    QWidget *widget = c.txIP;
    visited.append(widget->objectName());
    while (visited.size() < expected.size()) {
        widget = widget->nextInFocusChain();
        if (widget->focusPolicy() & Qt::TabFocus)
            visited.append(widget->objectName());
    }
    QCOMPARE(visited, expected);

    form_->show();
    QVERIFY(QTest::qWaitForWindowActive(form_));
    QCOMPARE(QApplication::focusWidget(), c.txIP);

    // The read-only box passes Tab on instead of keeping it, as the Win32 window's does.
    c.txOut->setFocus();
    QTest::keyClick(c.txOut, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), c.cmLocalIP);
}

void LayoutTest::states()
{
    QVERIFY(c.Option1->isChecked());
    QVERIFY(!c.cmExtract->isEnabled());
    QVERIFY(c.cmSearch->isDefault());
    QVERIFY(c.txOut->isReadOnly());
    QCOMPARE(c.txOut->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(c.txOut->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    for (QPushButton *button : {c.cmSearch, c.cmLocalIP, c.cmVersion, c.cmExit})
        QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
}

void LayoutTest::handPointer()
{
    const QCursor cursor = c.lbCopyright->cursor();
    QCOMPARE(cursor.shape(), Qt::BitmapCursor);
    QCOMPARE(cursor.hotSpot(), QPoint(5, 0));
    const QImage pixels = cursor.bitmap().toImage();
    const QImage mask = cursor.mask().toImage();
    QCOMPARE(pixels.size(), QSize(32, 32));
    // The hot spot is on the finger tip: an opaque black pixel with nothing above or left of the tip.
    QCOMPARE(mask.pixelColor(5, 0), QColor(Qt::black));
    QCOMPARE(pixels.pixelColor(5, 0), QColor(Qt::black));
    for (int x = 0; x < 5; ++x)
        QCOMPARE(mask.pixelColor(x, 0), QColor(Qt::white));
    // Only the link line has it.
    QCOMPARE(c.txOut->cursor().shape() == Qt::BitmapCursor, false);
}

QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
