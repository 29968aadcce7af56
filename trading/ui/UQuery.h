#pragma once
// The base of the query windows: a query bar (a date and time range, a list and the query
// button) above a data grid that shows the window's own dataset, with a footer line of counts
// and sums. A query runs on a worker thread; its table replaces the dataset when it arrives,
// and a query that fails leaves the grid as it was.

#include "dataset/ClientDataSet.h"
#include "shell/ui/UParent.h"
#include "trading/AccountQueries.h"

#include <QList>
#include <QString>

#include <thread>
#include <utility>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TDM;
class TQueryBar;

struct GridColumn {
    enum class Shown { Text, DateTime, FundType, UserLevel, Result };
    enum class Footer { None, Count, Sum };

    QString field;  // the column's name, and the field it shows
    QString title;
    Shown shown = Shown::Text;
    bool hidden = false;
    Footer footer = Footer::None;
    QString sumField = {};  // the field the Sum footer adds up
};

class TfrmQuery : public TfrmParent {
    Q_OBJECT

public:
    explicit TfrmQuery(TDM &dm, QWidget *parent = nullptr);
    ~TfrmQuery() override;

    // The text a footer cell shows; empty for a column without a footer.
    QString FooterText(int column);

    TQueryBar *queryBar = nullptr;  // the range, the window's list (cbbstype) and the query button
    QTableWidget *DBGridEh1 = nullptr;
    ClientDataSet CDS;
    // The team chooser of the windows that query a team or one of its customers; null elsewhere.
    QLabel *lblTeam = nullptr;
    QComboBox *cbbGuide = nullptr;
    QLabel *lblOwn = nullptr;
    QLineEdit *edtUserID = nullptr;

protected:
    void FormShow() override;
    // The steps of the query button: the parameters are set on the GUI thread, the query runs
    // on the worker.
    virtual void Query() = 0;

    void SetColumns(const QList<GridColumn> &gridColumns);
    void RunQuery(const QString &queryNumber, const Params &params);
    // One item per customer under this login; the login's own customer chosen.
    void FillGuideList(QComboBox &guides);
    QComboBox *NewGuideList(const char *name);
    // The value of the item the list's text names; invalid when it names none.
    static QVariant ChosenGuideValue(const QComboBox &guides);
    // Adds the team chooser to the query bar: the team's customers, or one customer's user id.
    // Each showing of the window fills the list and resets the date range.
    void AddTeamChooser(const QString &teamText, const QString &ownText);
    TeamFilter ChosenTeam() const;
    // Today from 00:00:00 to 23:59:59 on the local clock; the dataset closed.
    void ResetDateRange();

    TDM &dataModule;

private:
    void fillGrid();
    void fillFooter();
    static void fitGuideList(QComboBox &guides);
    void fitColumns();
    void fitWindowToColumns();
    QString shownText(const GridColumn &column);
    Qt::Alignment alignmentOf(const GridColumn &column);
    void showResult(int row, int column);
    void paintDark();

    QList<GridColumn> columns;
    QTableWidget *footer = nullptr;
    std::jthread queryThread;
};
