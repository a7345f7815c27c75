#include "fm_ip.h"

#include "app_identity.h"
#include "link_label.h"
#include "qt_text.h"
#include "web_request.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

namespace ostrel {

fmIP::fmIP(const SiteHost &site, std::chrono::milliseconds waitLimit, QWidget *parent)
    : QWidget(parent), c(LayOutFmIp(this, toQString(site.host))), actions(*this, site)
{
    connect(c.cmSearch, &QPushButton::clicked, this, [this] { actions.Query(); });
    connect(c.cmVersion, &QPushButton::clicked, this, [this] { actions.VersionReport(); });
    connect(c.cmLocalIP, &QPushButton::clicked, this, [this] { actions.LocalIpQuery(); });
    connect(c.cmExit, &QPushButton::clicked, this, [this] { actions.Exit(); });
    connect(c.lbCopyright, &LinkLabel::clicked, this, [this] { actions.OpenSitePage(); });

    // Load step: the first report is the program's first load of the databases.
    actions.VersionReport();
    auto http = std::make_unique<WebRequest>();
    http->setWaitLimit(waitLimit);
    actions.Hold(std::move(http));
}

fmIP::~fmIP() = default;

std::u16string fmIP::AddressText() const
{
    return toU16(c.txIP->text());
}

void fmIP::ShowOutput(const std::u16string &text)
{
    // The texts end their lines with CR LF; the text box breaks lines at LF.
    c.txOut->setPlainText(toQString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void fmIP::FocusAddress()
{
    c.txIP->setFocus();
}

void fmIP::SelectAddress()
{
    c.txIP->selectAll();
    c.txIP->setFocus();
}

void fmIP::ShowMessage(const std::u16string &text, MessageKind kind)
{
    if (kind == MessageKind::Warning)
        QMessageBox::warning(this, toQString(ApplicationTitle), toQString(text));
    else
        QMessageBox::information(this, toQString(ApplicationTitle), toQString(text));
}

void fmIP::SetWaiting(bool waiting)
{
    if (waiting)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void fmIP::OpenPage(const std::u16string &address)
{
    const QString url = toQString(address);
    const auto noBrowser = [this, address] { actions.NoBrowser(address); };
    // QDesktopServices starts xdg-open detached and cannot tell that it
    // failed; run it here to learn its status. It ends at once when it finds
    // no way to open the page; one that ran a browser in the foreground ends
    // with the browser, long after, and its status then says nothing.
    auto *opener = new QProcess(QCoreApplication::instance());
    QElapsedTimer started;
    started.start();
    connect(opener, &QProcess::finished, this, [opener, started, noBrowser](int code, QProcess::ExitStatus status) {
        if ((status != QProcess::NormalExit || code != 0) && started.elapsed() < 10000)
            noBrowser();
        opener->deleteLater();
    });
    connect(opener, &QProcess::errorOccurred, this, [opener, noBrowser](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        noBrowser();
        opener->deleteLater();
    });
    opener->start(QStringLiteral("xdg-open"), {url});
}

void fmIP::Quit()
{
    QCoreApplication::exit(0);
}

void fmIP::keyPressEvent(QKeyEvent *event)
{
    // Enter that no focused button took presses the default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        c.cmSearch->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void fmIP::closeEvent(QCloseEvent *event)
{
    actions.Closing();
    QWidget::closeEvent(event);
}

}  // namespace ostrel
