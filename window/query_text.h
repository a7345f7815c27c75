// Texts of a lookup as the window shows them.
#pragma once

#include <QString>
#include <QStringView>

namespace ostrel {

// The two location texts joined by one blank, which stays even when both are empty.
QString LocationText(QStringView country, QStringView local);

// txOut after a query of `input`, shown exactly as typed.
QString QueryText(const QString &input, const QString &location);

// txOut after the public-address query answered `ip`.
QString PublicAddressText(const QString &ip, const QString &location);

}  // namespace ostrel
