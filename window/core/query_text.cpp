#include "query_text.h"

#include "fixed_texts.h"

namespace ostrel {
namespace {

std::u16string publicAddressHeading()
{
    return std::u16string(text::PublicAddressHeading) + u"\r\n---------------------------\r\n";
}

}  // namespace

std::u16string LocationText(std::u16string_view country, std::u16string_view local)
{
    return std::u16string(country) + u" " + std::u16string(local);
}

std::u16string QueryText(std::u16string_view input, std::u16string_view location)
{
    return u" IP : " + std::u16string(input) + u"\r\n地址: " + std::u16string(location);
}

std::u16string InvalidQueryText()
{
    // As the console tool reports an argument that is no address.
    return u" IP : " + std::u16string(text::InvalidIp);
}

std::u16string PublicAddressText(std::u16string_view ip, std::u16string_view location)
{
    return publicAddressHeading() + u" IP ： " + std::u16string(ip) + u"\r\n地址:  " + std::u16string(location);
}

std::u16string PublicAddressFailureText(std::u16string_view reason)
{
    return publicAddressHeading() + std::u16string(reason);
}

}  // namespace ostrel
