#include "fm_ip.h"

#include "app_identity.h"
#include "engine_lookup.h"
#include "fixed_texts.h"
#include "link_label.h"
#include "public_address.h"
#include "qt_text.h"
#include "query_text.h"
#include "site_settings.h"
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
    : QWidget(parent), c(LayOutFmIp(this, toQString(site.host))), site(site)
{
    connect(c.cmSearch, &QPushButton::clicked, this, &fmIP::Query);
    connect(c.cmVersion, &QPushButton::clicked, this, &fmIP::VersionReport);
    connect(c.cmLocalIP, &QPushButton::clicked, this, &fmIP::LocalIpQuery);
    connect(c.cmExit, &QPushButton::clicked, this, &fmIP::Exit);
    connect(c.lbCopyright, &LinkLabel::clicked, this, &fmIP::OpenSitePage);

    // Load step: the first report is the program's first load of the databases.
    VersionReport();
    Http.hold(std::make_unique<WebRequest>());
    Http.get()->setWaitLimit(waitLimit);
}

fmIP::~fmIP() = default;

void fmIP::showOutput(const QString &text)
{
    // The texts end their lines with CR LF; the text box breaks lines at LF.
    QString shown = text;
    c.txOut->setPlainText(shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void fmIP::VersionReport()
{
    showOutput(toQString(WithSettingNote(ReloadAndReport(), site)));
}

void fmIP::Query()
{
    const std::u16string input = toU16(c.txIP->text());
    if (input.empty()) {
        QMessageBox::warning(this, toQString(ApplicationTitle), toQString(text::EmptyInput));
        // Back where the address the message asks for goes.
        c.txIP->setFocus();
        return;
    }
    showOutput(toQString(BoxQueryText(input)));
    // The next address typed replaces this one.
    c.txIP->selectAll();
    c.txIP->setFocus();
}

void fmIP::LocalIpQuery()
{
    if (site.unset) {
        showOutput(toQString(SiteNotSetText()));
        return;
    }
    WebRequest *http = Http.forQuery();
    if (!http)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    http->PostInfo(QUrl(toQString(PublicAddressUrl(site.host))), QString());
    showOutput(toQString(WithSettingNote(PublicAddressReport(http->result(), site.host, http->limit(), GetIP), site)));
    QGuiApplication::restoreOverrideCursor();
    Http.queryReturned();
}

void fmIP::OpenSitePage()
{
    const QString url = toQString(SitePageUrl(site.host));
    const auto noBrowser = [this, url] {
        QMessageBox::information(this, toQString(ApplicationTitle), toQString(text::NoBrowser) + url);
    };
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

void fmIP::Exit()
{
    // End at once: a query still waiting stops at its next turn instead of
    // holding the program open until its limit.
    if (Http.get())
        Http.get()->abort();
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
    Http.release();
    QWidget::closeEvent(event);
}

}  // namespace ostrel
