#pragma once
// The demo installation that `zor-demo` points at a sandbox server of its own: loopback ports
// free on the machine, the demo's system information files made with those ports from the
// shipped descriptions, and the files a practice-account registration needs. No process here;
// DemoRun starts them.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

struct DemoPorts {
    int superTcp = 0;
    int tcp = 0;
    int http = 0;
    int event = 0;
    int ticker = 0;  // the chart history is at the next port, where terminals look for it
    int update = 0;
};

// Ports that are free on 127.0.0.1 now, all different, the ticker port's next one too; nullopt
// when the machine does not give enough.
std::optional<DemoPorts> FreeDemoPorts();

// The demo's system information description ("key = value" lines, as sysinfo-tool reads them)
// with every server on loopback at `ports`; other lines stay as they are.
QByteArray DescriptionWithPorts(const QByteArray &description, const DemoPorts &ports);

// Writes the demo installation into `installDir` (made when missing) from the shipped demo files
// in `shippedDir`: "sysinfo.qv" and "sysinfomn.qv" at `ports`, "MNcust.dat", and a "zor.ini" that
// remembers the practice account MN2001 unless the installation has its own. Returns the errors.
QStringList WriteDemoInstallation(const QString &shippedDir, const QString &installDir, const DemoPorts &ports);

// Orders are taken Monday 08:00 to Saturday 04:00 on the server clock: outside those hours a new
// sandbox starts its clock at the next Monday 10:00 so that the demo can trade; an invalid time
// inside them (the clock then is the machine's).
QDateTime DemoClockStart(const QDateTime &now);
