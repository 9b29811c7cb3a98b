#pragma once
// Text between the engine (UTF-8 std::string) and Qt (QString).
#include <QString>

#include <string>

namespace qv {

inline QString Qs(const std::string& text) { return QString::fromStdString(text); }
inline std::string Ss(const QString& text) { return text.toStdString(); }

// The engine's multi-line texts break lines with "\r\n" (message-box texts); Qt wants "\n".
inline QString QsLines(const std::string& text) {
    QString s = Qs(text);
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return s;
}

}  // namespace qv
