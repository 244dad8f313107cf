#pragma once
// TDateTime to and from Qt's date and time types (always UT).

#include <QDateTime>

#include "common/datetime.h"

namespace velmora {

inline TDateTime ToTDateTime(const QDateTime& dt) {
    return FromUnixSeconds(static_cast<double>(dt.toMSecsSinceEpoch()) / 1000.0);
}

inline QDateTime ToQDateTime(TDateTime t) {
    const DateTimeParts p = DecodeDateTime(t);
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second, p.millisecond),
                     Qt::UTC);
}

// A UT instant on this computer's clock: "21:15:03 LT".
inline QString LocalTimeText(TDateTime t) {
    return ToQDateTime(t).toLocalTime().toString("HH:mm:ss") + " LT";
}

inline TDateTime NowUT() {
    return ToTDateTime(QDateTime::currentDateTimeUtc());
}

}  // namespace velmora
