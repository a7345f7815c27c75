// Quillet: looks up every address on its command line.
#include "arguments.h"
#include "console_output.h"
#include "output_status.h"
#include "quillet_strings.h"
#include "tarnwell.h"
#include "tarnwell_embedded.h"
#include "tarnwell_engine.h"
#include "wide_text.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using quillet::print;
using tarnwell::WideString;

// tw_wchar_t is char16_t, or on Windows the 16-bit wchar_t.
tarnwell::WideStringView wide(const std::u16string &text)
{
    return {reinterpret_cast<const tw_wchar_t *>(text.data()), text.size()};
}

void lookUp(const WideString &argument)
{
    if (!IsIpv6W(argument.c_str()) && !IsIpv4W(argument.c_str())) {
        print(TW_TEXT(" IP : "));
        print(tarnwell::FixedText(tarnwell::IDS_INVALID_IP));
        print(TW_TEXT("\n\n"));
        return;
    }
    // Read as LookupAddressW reads it. Whatever the status, both texts are
    // printed: empty for a database with no range, 未知数据 and empty for a
    // family without one.
    const tarnwell::LookupResult<std::u16string> answer = tarnwell::LookupTextUtf16(argument.c_str());
    print(TW_TEXT(" IP : "));
    print(argument);
    print(TW_TEXT("\n地址: "));
    print(wide(answer.country));
    print(TW_TEXT(" "));
    print(wide(answer.local));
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
    for (std::size_t i = 1; i < arguments.size(); ++i)
        lookUp(arguments[i]);
    tarnwell::DetachEngine();
    return finish();
}
