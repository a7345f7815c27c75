// fmIP, the program's one window: wires the controls of its layout to the
// report, the query, the public-address query and the site link. The form's
// name and its controls' (txIP, cmSearch, ...) are those of the window the
// program was designed as; the Win32 face keeps them too.
#pragma once

#include "fm_ip_layout.h"
#include "held_request.h"
#include "site_settings.h"

#include <QWidget>

#include <chrono>
#include <memory>

namespace ostrel {

class WebRequest;

class fmIP : public QWidget {
    Q_OBJECT

public:
    // `site` is the maker's lookup site; `waitLimit` the silence after which
    // the public-address query gives up.
    explicit fmIP(const SiteHost &site, std::chrono::milliseconds waitLimit = std::chrono::seconds(30),
                  QWidget *parent = nullptr);
    ~fmIP() override;

    const FmIpControls &controls() const { return c; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void VersionReport();
    void Query();
    void LocalIpQuery();
    void OpenSitePage();
    void Exit();
    void showOutput(const QString &text);

    FmIpControls c;
    SiteHost site;
    HeldRequest<WebRequest> Http;
};

}  // namespace ostrel
