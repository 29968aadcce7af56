#pragma once
// The terminal as its program builds it: the installation's start-up, the data module, the
// trading desk and the main window (made only when the installation is complete).

#include "app/TerminalStart.h"
#include "serverlink/UDM.h"
#include "trading/TradingDesk.h"
#include "trading/ui/UMain.h"

#include <memory>

struct Terminal {
    explicit Terminal(const QString &installDir)
        : start(installDir)
    {
        if (start.ready())
            window = std::make_unique<TfrmMain>(desk, start.zorIni(), start.customIni(), start.folder());
    }
    ~Terminal()
    {
        if (window)
            EndTerminal(dm, desk, *window);
        window.reset();
        desk.StopWorkers();
    }

    TerminalStart start;
    TDM dm;
    TradingDesk desk{dm, DeskSettings::From(start.customIni()), start.folder()};
    std::unique_ptr<TfrmMain> window;
};
