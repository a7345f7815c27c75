// Quillet: looks up every address on its command line.
#include "arguments.h"
#include "console_output.h"
#include "output_status.h"
#include "quillet_strings.h"
#include "tarnwell.h"
#include "tarnwell_embedded.h"
#include "wide_text.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using quillet::print;
using tarnwell::WideString;

void lookUp(const WideString &argument, AddressRecordW &record)
{
    if (!IsIpv6W(argument.c_str()) && !IsIpv4W(argument.c_str())) {
        print(TW_TEXT(" IP : "));
        print(tarnwell::FixedText(tarnwell::IDS_INVALID_IP));
        print(TW_TEXT("\n\n"));
        return;
    }
    // A database that has no range for the address leaves the record as it
    // was: emptied, it cannot show the previous argument's place.
    record.country[0] = record.local[0] = 0;
    // Neither pointer is null, so the lookup always answers in the record.
    LookupAddressW(argument.c_str(), &record);
    print(TW_TEXT(" IP : "));
    print(argument);
    print(TW_TEXT("\n地址: "));
    print(record.country);
    print(TW_TEXT(" "));
    print(record.local);
    print(TW_TEXT("\n\n"));
}

// The exit status: 0 when the whole output was written, else 1 with the
// reason on standard error, when that can take it.
int finish()
{
    const int failure = quillet::FinishOutput();
    if (failure == 0)
        return 0;
    std::fprintf(stderr, "Quillet: cannot write the output: %s\n", std::strerror(failure));
    return 1;
}

}  // namespace

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "");
    const std::vector<WideString> arguments = quillet::WideArguments(argc, argv);
    if (arguments.size() < 2) {
        print(TW_TEXT(" 用法: "));
        print(arguments.empty() ? WideString() : arguments[0]);
        print(TW_TEXT(" IP地址 [IP地址 ...]\n"));
        return finish();
    }

    tarnwell::AttachEngine(tarnwell::QuilletStrings());
    tw_wchar_t country[TARNWELL_TEXT_CAPACITY] = {};
    tw_wchar_t local[TARNWELL_TEXT_CAPACITY] = {};
    AddressRecordW record = {country, local};
    for (std::size_t i = 1; i < arguments.size(); ++i)
        lookUp(arguments[i], record);
    tarnwell::DetachEngine();
    return finish();
}
