#include "fm_ip_layout.h"

#include "fixed_texts.h"
#include "form_layout.h"
#include "hand_cursor.h"
#include "link_label.h"
#include "qt_text.h"
#include "site_settings.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <type_traits>

namespace ostrel {
namespace {

// Places control `name` of the form's table; Qt's device-independent pixels
// are those of 96 dots per inch, as the table's twips count them.
template <typename Control>
Control *place(QWidget *form, const char *name)
{
    const ControlPlace &at = fmIpControls[controlIndex(name)];
    auto *control = new Control(form);
    control->setObjectName(QString::fromLatin1(at.name));
    control->setGeometry(at.left / twipsPerPixel, at.top / twipsPerPixel, at.width / twipsPerPixel,
                         at.height / twipsPerPixel);
    if constexpr (std::is_base_of_v<QAbstractButton, Control> || std::is_base_of_v<QLabel, Control>)
        control->setText(toQString(at.text));
    return control;
}

QFont FormFont()
{
    // The form's face. Where the system lacks it, a face that has both the
    // Chinese and the Latin glyphs, so that the Latin letters of a line do not
    // come from some other face beside the Chinese ones.
    QFont font;
    font.setFamilies({toQString(formFontName), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Zen Hei"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPointSizeF(formFontPoints);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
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
    form->setWindowTitle(toQString(text::Caption) + QStringLiteral(" (") + host + QLatin1Char(')'));
    // A fixed single border: minimize and close only.
    form->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    form->setFixedSize(formWidth / twipsPerPixel, formHeight / twipsPerPixel);
    form->setFont(FormFont());
    form->setWindowIcon(AppIcon());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        form->move(screen->availableGeometry().center() - form->rect().center());

    // Created in tab order, so that the focus chain follows it.
    FmIpControls c{};
    c.txIP = place<QLineEdit>(form, "txIP");
    c.cmSearch = place<QPushButton>(form, "cmSearch");
    c.txOut = place<QPlainTextEdit>(form, "txOut");
    c.cmLocalIP = place<QPushButton>(form, "cmLocalIP");
    c.cmVersion = place<QPushButton>(form, "cmVersion");
    c.cmExtract = place<QPushButton>(form, "cmExtract");
    c.cmExit = place<QPushButton>(form, "cmExit");
    c.Label1 = place<QLabel>(form, "Label1");
    c.lbCopyright = place<LinkLabel>(form, "lbCopyright");
    c.Option1 = place<QRadioButton>(form, "Option1");

    c.Option1->setChecked(true);
    c.Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    c.cmExtract->setEnabled(false);
    c.lbCopyright->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // It looks like the link it is, and says where it leads.
    QFont linkFont = c.lbCopyright->font();
    linkFont.setUnderline(true);
    c.lbCopyright->setFont(linkFont);
    // A long host is never cut off or wrapped out of sight; the tooltip has
    // the whole address.
    const QFontMetrics metrics(linkFont);
    c.lbCopyright->setText(
        toQString(LinkLineText(text::Copyright, toU16(host), c.lbCopyright->width(), [&](std::u16string_view text) {
            return metrics.horizontalAdvance(toQString(std::u16string(text)));
        })));
    QPalette linkColours = c.lbCopyright->palette();
    linkColours.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xCC));
    c.lbCopyright->setPalette(linkColours);
    c.lbCopyright->setToolTip(toQString(SitePageUrl(toU16(host))));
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
