#pragma once
// The query bar of the main window's trade records and of the query windows: a date and time
// range, a list (directions, entry types or customers, as the window fills it) and the query
// button, in one row that a window may add its own labels and fields to.

#include <QDateTime>
#include <QWidget>

#include <utility>

class QComboBox;
class QDateTimeEdit;
class QHBoxLayout;
class QLabel;
class QPushButton;

class TQueryBar : public QWidget {
public:
    explicit TQueryBar(QWidget *parent);

    // 买跌, 买涨 and 全部 (item values "0", "1", "2"), 全部 chosen.
    void AddDirections();
    // Today from 00:00:00 to 23:59:59: the server's day once a session has read its clock, else this
    // machine's.
    void ResetToToday();
    // The range with the time pickers' times copied into the date pickers.
    std::pair<QDateTime, QDateTime> ChosenRange();

    QLabel *lblTime = nullptr;
    QLabel *lblTo = nullptr;
    QDateTimeEdit *DTPStartD = nullptr;
    QDateTimeEdit *DTPStartT = nullptr;
    QDateTimeEdit *DTPEndD = nullptr;
    QDateTimeEdit *DTPEndT = nullptr;
    QComboBox *cbbstype = nullptr;
    QPushButton *btnQuery = nullptr;
    QHBoxLayout *row = nullptr;
};
