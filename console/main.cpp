// Quillet: looks up every address on its command line.
#include "codepage.h"
#include "slots.h"
#include "tarnwell.h"

#include <clocale>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

using tarnwell::CP_ACP;

std::u16string fromArgument(const char *argument)
{
    const int needed = tarnwell::multiByteToWide(CP_ACP, argument, -1, nullptr, 0);
    std::u16string wide(needed > 0 ? needed : 1, u'\0');
    tarnwell::multiByteToWide(CP_ACP, argument, -1, wide.data(), static_cast<int>(wide.size()));
    wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
    return wide;
}

// Wide text reaches the console in the locale's character set; characters
// that set lacks come out as '?'.
void print(std::u16string_view text)
{
    const std::u16string owned(text);
    const int needed = tarnwell::wideToMultiByte(CP_ACP, owned.c_str(), -1, nullptr, 0);
    if (needed <= 1)
        return;
    std::string narrow(needed, '\0');
    tarnwell::wideToMultiByte(CP_ACP, owned.c_str(), -1, narrow.data(), needed);
    std::fwrite(narrow.data(), 1, needed - 1, stdout);
}

void lookUp(const std::u16string &argument, AddressRecordW &record)
{
    if (!IsIpv6W(argument.c_str()) && !IsIpv4W(argument.c_str())) {
        print(u" IP : ");
        print(tarnwell::engine().invalidIp);
        print(u"\n\n");
        return;
    }
    const int32_t texts = LookupAddressW(argument.c_str(), &record);
    print(u" IP : ");
    print(argument);
    print(u"\n地址:");
    if (texts > 0) {
        print(u" ");
        print(record.country);
        if (texts != 1) {
            print(u" ");
            print(record.local);
        }
    }
    print(u"\n\n");
}

}  // namespace

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "");
    if (argc < 2) {
        print(u" 用法: ");
        print(fromArgument(argv[0] ? argv[0] : ""));
        print(u" IP地址 [IP地址 ...]\n");
        return 0;
    }

    tarnwell::DllMain(nullptr, tarnwell::DLL_PROCESS_ATTACH, nullptr);
    tw_wchar_t country[TARNWELL_TEXT_CAPACITY] = {};
    tw_wchar_t local[TARNWELL_TEXT_CAPACITY] = {};
    AddressRecordW record = {country, local};
    for (int i = 1; i < argc; ++i)
        lookUp(fromArgument(argv[i]), record);
    tarnwell::DllMain(nullptr, tarnwell::DLL_PROCESS_DETACH, nullptr);
    std::fflush(stdout);
    return 0;
}
