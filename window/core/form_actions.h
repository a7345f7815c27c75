// What the buttons of the window fmIP do, apart from any toolkit: which texts
// a click reads and shows, when the lookup, the report and the public-address
// query run, the message a face shows and when the wait pointer is up. Each
// face (Qt, Win32) creates the controls, implements FormFace for them and
// hands each click here, so that both windows do the same.
#pragma once

#include "address_request.h"
#include "held_request.h"
#include "site_settings.h"

#include <memory>
#include <string>

namespace ostrel {

enum class MessageKind { Warning, Information };

// The controls as the actions use them.
class FormFace {
public:
    virtual std::u16string AddressText() const = 0;           // txIP
    virtual void ShowOutput(const std::u16string &text) = 0;  // txOut; lines end with CR LF
    virtual void FocusAddress() = 0;
    // txIP's text selected and the focus on it.
    virtual void SelectAddress() = 0;
    // A message box with the application's title as its caption.
    virtual void ShowMessage(const std::u16string &text, MessageKind kind) = 0;
    // The wait pointer over the window; calls pair up and may nest.
    virtual void SetWaiting(bool waiting) = 0;
    // Hands `url` to the system's browser; a face that learns it could not
    // calls FormActions::NoBrowser.
    virtual void OpenPage(const std::u16string &url) = 0;
    // Ends the program's event loop.
    virtual void Quit() = 0;

protected:
    ~FormFace() = default;
};

class FormActions {
public:
    // `site` is the maker's lookup site.
    FormActions(FormFace &face, const SiteHost &site) : face(face), site(site) {}

    // The request object the public-address query uses, its limit set.
    void Hold(std::unique_ptr<AddressRequest> request) { Http.hold(std::move(request)); }

    void VersionReport();  // cmVersion, and the load step
    void Query();          // cmSearch, and Enter
    void LocalIpQuery();   // cmLocalIP
    void OpenSitePage();   // lbCopyright
    void Exit();           // cmExit
    // The page of OpenSitePage found no browser.
    void NoBrowser(const std::u16string &url);
    // The window is going: the request object goes once no query waits on it.
    void Closing() { Http.release(); }

private:
    FormFace &face;
    SiteHost site;
    HeldRequest<AddressRequest> Http;
};

}  // namespace ostrel
