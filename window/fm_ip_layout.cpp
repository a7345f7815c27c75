#include "fm_ip_layout.h"

#include "hand_cursor.h"
#include "link_label.h"

#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace ostrel {
namespace {

// The form was drawn in twips; 15 twips are one pixel at 96 dots per inch,
// which Qt's device-independent pixels are.
constexpr int twipsPerPixel = 15;

template <typename Control>
Control *place(QWidget *form, const char *name, int left, int top, int width, int height)
{
    auto *control = new Control(form);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(left / twipsPerPixel, top / twipsPerPixel, width / twipsPerPixel, height / twipsPerPixel);
    return control;
}

QFont FormFont()
{
    // The form's face; where the system lacks it, Qt falls back to a face
    // that has the Chinese glyphs.
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun")});
    font.setPointSizeF(10.8);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::Serif);
    return font;
}

QIcon AppIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x1e, 0x5a, 0xa8));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 30, 30);
    painter.setPen(Qt::white);
    QFont font;
    font.setBold(true);
    font.setPixelSize(14);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("IP"));
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

FmIpControls LayOutFmIp(QWidget *form, const QString &host)
{
    form->setObjectName(QStringLiteral("fmIP"));
    form->setWindowTitle(QStringLiteral("IP地址查询工具 (") + host + QLatin1Char(')'));
    // A fixed single border: minimize and close only.
    form->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    form->setFixedSize(7800 / twipsPerPixel, 5880 / twipsPerPixel);
    form->setFont(FormFont());
    form->setWindowIcon(AppIcon());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        form->move(screen->availableGeometry().center() - form->rect().center());

    // Created in tab order, so that the focus chain follows it.
    FmIpControls c{};
    c.txIP = place<QLineEdit>(form, "txIP", 1440, 480, 4935, 315);
    c.cmSearch = place<QPushButton>(form, "cmSearch", 6480, 480, 1215, 375);
    c.txOut = place<QPlainTextEdit>(form, "txOut", 120, 840, 7575, 4215);
    c.cmLocalIP = place<QPushButton>(form, "cmLocalIP", 600, 5040, 1455, 375);
    c.cmVersion = place<QPushButton>(form, "cmVersion", 2280, 5040, 1455, 375);
    c.cmExtract = place<QPushButton>(form, "cmExtract", 3960, 5040, 1455, 375);
    c.cmExit = place<QPushButton>(form, "cmExit", 5640, 5040, 1455, 375);
    c.Label1 = place<QLabel>(form, "Label1", 120, 480, 1215, 375);
    c.lbCopyright = place<LinkLabel>(form, "lbCopyright", 120, 5520, 7575, 375);
    c.Option1 = place<QRadioButton>(form, "Option1", 240, 120, 1575, 255);

    c.Option1->setText(QStringLiteral("IP=>地址"));
    c.Option1->setChecked(true);
    c.Label1->setText(QStringLiteral("查询字段:"));
    c.Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    c.cmSearch->setText(QStringLiteral("查询"));
    c.cmLocalIP->setText(QStringLiteral("本机外网IP"));
    c.cmVersion->setText(QStringLiteral("版本信息"));
    c.cmExtract->setText(QStringLiteral("解压"));
    c.cmExtract->setEnabled(false);
    c.cmExit->setText(QStringLiteral("退出"));
    c.lbCopyright->setText(QStringLiteral("请告知我们错误的IP地址、新IP地址,以便及时更新,谢谢! ") + host);
    c.lbCopyright->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    c.lbCopyright->setCursor(HandCursor());

    // Enter presses the focused button, or cmSearch when no button has the focus.
    for (QPushButton *button : {c.cmSearch, c.cmLocalIP, c.cmVersion, c.cmExtract, c.cmExit})
        button->setAutoDefault(true);
    c.cmSearch->setDefault(true);

    c.txOut->setReadOnly(true);
    c.txOut->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    c.txOut->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    c.txOut->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Read-only text still takes the focus in its turn, so that it can be scrolled and copied from the keyboard.
    c.txOut->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    c.txIP->setFocus();
    return c;
}

}  // namespace ostrel
