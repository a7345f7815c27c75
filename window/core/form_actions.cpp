#include "form_actions.h"

#include "engine_lookup.h"
#include "fixed_texts.h"
#include "public_address.h"

namespace ostrel {

void FormActions::VersionReport()
{
    // Emptied first, as the form always did before reading the databases again.
    face.ShowOutput(u"");
    face.ShowOutput(WithSettingNote(ReloadAndReport(), site));
}

void FormActions::Query()
{
    const std::u16string input = face.AddressText();
    if (input.empty()) {
        face.ShowMessage(text::EmptyInput, MessageKind::Warning);
        // Back where the address the message asks for goes.
        face.FocusAddress();
        return;
    }
    face.ShowOutput(BoxQueryText(input));
    // The next address typed replaces this one.
    face.SelectAddress();
}

void FormActions::LocalIpQuery()
{
    if (site.unset) {
        face.ShowOutput(SiteNotSetText());
        return;
    }
    AddressRequest *http = Http.forQuery();
    if (!http)
        return;
    face.SetWaiting(true);
    http->Get(PublicAddressUrl(site.host));
    face.ShowOutput(WithSettingNote(PublicAddressReport(http->result(), site.host, http->limit(), GetIP), site));
    face.SetWaiting(false);
    Http.queryReturned();
}

void FormActions::OpenSitePage()
{
    face.OpenPage(SitePageUrl(site.host));
}

void FormActions::NoBrowser(const std::u16string &url)
{
    face.ShowMessage(text::NoBrowser + url, MessageKind::Information);
}

void FormActions::Exit()
{
    // End at once: a query still waiting stops at its next turn instead of
    // holding the program open until its limit.
    if (Http.get())
        Http.get()->abort();
    face.Quit();
}

}  // namespace ostrel
