/*
 * Joins fixed labels and the caller's strings into display texts, with CR LF between lines.
 */
#include "query_text.h"

namespace ostrel {

QString LocationText(QStringView country, QStringView local)
{
    // toString copies both views, so the result outlives the buffers behind them.
    return country.toString() + QLatin1Char(' ') + local.toString();
}

QString QueryText(const QString &input, const QString &location)
{
    return QStringLiteral(" IP : ") + input + QStringLiteral("\r\n地址: ") + location;
}

QString PublicAddressText(const QString &ip, const QString &location)
{
    return QStringLiteral("        本机当前IP\r\n---------------------------\r\n IP ： ") + ip
        + QStringLiteral("\r\n地址:  ") + location;
}

}  // namespace ostrel
