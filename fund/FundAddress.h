#pragma once
// Where the fund-management page is: the installation's settings may name it ("Custom.ini"
// [nomal] "ws"), else the system information does. Both hold it scrambled.

#include "sysinfo/URecord.h"

#include <QString>
#include <QUrl>

// An empty URL when neither names a page. Throws DecodeError when the text that counts is no
// scrambled text.
QUrl FundPageAddress(const QString &scrambledSetting, const TSysInfoRecord &record);
