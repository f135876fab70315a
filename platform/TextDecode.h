#pragma once

#include <QByteArray>
#include <QString>

namespace horalux::platform {

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool isValidUtf8(const QByteArray &bytes);

// Text files we write are UTF-8; files brought over from Windows are in code
// page 932. Anything that is not valid UTF-8 is read as CP932. A leading UTF-8
// byte-order mark is dropped.
QString decodeUtf8OrCp932(const QByteArray &bytes);

// CP932 to Unicode; bytes CP932 cannot map become U+FFFD (never dropped).
QString decodeCp932(const QByteArray &bytes);

} // namespace horalux::platform
