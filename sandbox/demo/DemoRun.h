#pragma once
// One run of the demo: the sandbox server `zord` on free loopback ports with a new database in
// the runtime folder, an FTP server with the demo's update, the demo installation pointed at
// them, and the terminal started through the launcher `client` as a user starts it. The demo
// lasts as long as the terminal: when it ends, by its own hand or by a crash, the servers are
// stopped. The servers also end when the demo itself is killed.
//
// The launcher starts the terminal as a process of its own and ends; the demo is the child
// subreaper of its processes, so that the terminal becomes its child and its end is seen.

#include <QString>

struct DemoPlaces {
    QString programDir;   // zord and client
    QString shippedDir;   // the demo's descriptions, pictures, registration record and update
    QString installDir;   // the demo installation
    QString runtimeBase;  // where the run's folder with the database goes
};

// Runs the demo to its end; the exit code of zor-demo.
int RunDemo(const DemoPlaces &places);
