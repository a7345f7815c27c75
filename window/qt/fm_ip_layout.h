// The controls of the window fmIP, at their places, with their texts and tab
// order. No behaviour: the window wires them.
#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace ostrel {

class LinkLabel;

struct FmIpControls {
    QRadioButton *Option1;
    QLabel *Label1;
    QLineEdit *txIP;
    QPushButton *cmSearch;
    QPlainTextEdit *txOut;
    QPushButton *cmLocalIP;
    QPushButton *cmVersion;
    QPushButton *cmExtract;
    QPushButton *cmExit;
    LinkLabel *lbCopyright;
};

// Turns `form` into fmIP for the lookup site `host`: caption, fixed size,
// font, icon and every control.
FmIpControls LayOutFmIp(QWidget *form, const QString &host);

}  // namespace ostrel
