/*
 * Builds the shared query row and its helpers. ResetToToday fills the four pickers with a whole
 * day and AddDirections fills the list. ChosenRange joins each date picker with its time picker
 * into the range a query sends.
 */
#include "trading/ui/QueryBar.h"

#include "serverlink/USession.h"
#include "shell/ui/NamedWidget.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QDateTimeEdit *picker(const char *name, const QString &format, QWidget *parent)
{
    auto *edit = Named(new QDateTimeEdit(parent), name);
    edit->setDisplayFormat(format);
    // Only the date formats start with 'y', so the date pickers get a calendar and the time
    // pickers don't.
    edit->setCalendarPopup(format.startsWith(u'y'));
    return edit;
}

}  // namespace

TQueryBar::TQueryBar(QWidget *parent)
    : QWidget(parent)
{
    lblTime = Named(new QLabel(QStringLiteral("时间"), this), "lblTime");
    lblTo = Named(new QLabel(QStringLiteral("到"), this), "lblTo");
    DTPStartD = picker("DTPStartD", QStringLiteral("yyyy-MM-dd"), this);
    DTPStartT = picker("DTPStartT", QStringLiteral("HH:mm:ss"), this);
    DTPEndD = picker("DTPEndD", QStringLiteral("yyyy-MM-dd"), this);
    DTPEndT = picker("DTPEndT", QStringLiteral("HH:mm:ss"), this);
    cbbstype = Named(new QComboBox(this), "cbbstype");
    btnQuery = Named(new QPushButton(QStringLiteral("查询"), this), "btnQuery");
    row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    // The row runs left to right as listed; btnQuery is made but not added to the row here.
    for (QWidget *widget : std::initializer_list<QWidget *>{lblTime, DTPStartD, DTPStartT, lblTo, DTPEndD, DTPEndT, cbbstype})
        row->addWidget(widget);
}

void TQueryBar::AddDirections()
{
    for (const auto &[text, value] : {std::pair{"买跌", "0"}, std::pair{"买涨", "1"}, std::pair{"全部", "2"}})
        cbbstype->addItem(QString::fromUtf8(text), QString::fromLatin1(value));
    // Index 2 is 全部, whose item value is "2".
    cbbstype->setCurrentIndex(2);
}

// The server's day: records are kept on its clock, which may be a day apart from this machine's.
void TQueryBar::ResetToToday()
{
    const QDateTime server = ServerTime();
    // An invalid server time falls back to this machine's date.
    const QDate today = server.isValid() ? server.date() : QDate::currentDate();
    for (QDateTimeEdit *start : {DTPStartD, DTPStartT})
        start->setDateTime(QDateTime(today, QTime(0, 0)));
    for (QDateTimeEdit *end : {DTPEndD, DTPEndT})
        end->setDateTime(QDateTime(today, QTime(23, 59, 59)));
}

std::pair<QDateTime, QDateTime> TQueryBar::ChosenRange()
{
    // The date pickers keep the copied time. A start time of 09:30:00 makes the start date picker
    // read its day at 09:30:00, and that is what the range returns.
    DTPStartD->setTime(DTPStartT->time());
    DTPEndD->setTime(DTPEndT->time());
    return {DTPStartD->dateTime(), DTPEndD->dateTime()};
}
