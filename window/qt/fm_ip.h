// fmIP, the program's one window: wires the controls of its layout to the
// window's actions (FormActions), and gives them the controls and Qt's
// message boxes, wait pointer and browser. The form's
// name and its controls' (txIP, cmSearch, ...) are those of the window the
// program was designed as; the Win32 face keeps them too.
#pragma once

#include "fm_ip_layout.h"
#include "form_actions.h"
#include "site_settings.h"

#include <QWidget>

#include <chrono>
#include <string>

namespace ostrel {

class fmIP : public QWidget, private FormFace {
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
    std::u16string AddressText() const override;
    void ShowOutput(const std::u16string &text) override;
    void FocusAddress() override;
    void SelectAddress() override;
    void ShowMessage(const std::u16string &text, MessageKind kind) override;
    void SetWaiting(bool waiting) override;
    void OpenPage(const std::u16string &url) override;
    void Quit() override;

    FmIpControls c;
    FormActions actions;
};

}  // namespace ostrel
