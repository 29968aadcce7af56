/*
 * Keeps a client-side list of broadcast messages ordered by time and moves through it one message
 * at a time. FetchBeforeStep decides whether a step must first fetch from the server: everything
 * when the list is empty, older messages at the first record, newer ones at the last, keyed by the
 * current Pid. SetFetchParameter puts that choice into the query's Params. MergeBroadcasts adds an
 * arrived packet without repeating Pids and returns to the message that was current. Step,
 * StepFrom and CurrentBroadcast move the cursor and read the message under it.
 */
#include "trading/BroadcastList.h"

#include "shell/RtfText.h"

#include <QSet>

namespace {

const QString kPid = QStringLiteral("Pid");
const QString kTimeOrder = QStringLiteral("dt");

QString currentPid(ClientDataSet &messages)
{
    return messages.FieldByName(kPid).AsString();
}

// Walks every record and so moves the cursor; MergeBroadcasts saves the current Pid before calling
// this.
QSet<QString> pidsOf(ClientDataSet &messages)
{
    QSet<QString> pids;
    for (messages.First(); !messages.Eof(); messages.Next())
        pids.insert(currentPid(messages));
    return pids;
}

// Copies only the fields both data sets have, matched by name. On an exception the pending record
// is cancelled, so no half-filled record stays, and the exception is rethrown.
void appendRecord(ClientDataSet &messages, ClientDataSet &arrived)
{
    messages.Append();
    try {
        for (int field = 0; field < arrived.FieldCount(); ++field)
            if (std::optional<Field> target = messages.FindField(arrived.Fields(field).FieldName()))
                target->SetValue(arrived.Fields(field).Value());
        messages.Post();
    } catch (const std::exception &) {
        messages.Cancel();
        throw;
    }
}

}  // namespace

std::optional<BroadcastFetch> FetchBeforeStep(ClientDataSet &messages, BroadcastStep step)
{
    if (!messages.Active() || messages.IsEmpty())
        return BroadcastFetch{QStringLiteral("SetActive"), {}};
    const bool older = step == BroadcastStep::Older;
    // Records are numbered from 1 in time order. Stepping older at record 1, or newer at the last
    // record, needs a fetch; anywhere else the step stays local.
    const bool atEnd = older ? messages.RecNo() == 1 : messages.RecNo() == messages.RecordCount();
    if (!atEnd)
        return std::nullopt;
    return BroadcastFetch{older ? QStringLiteral("First") : QStringLiteral("Last"), currentPid(messages)};
}

void SetFetchParameter(ClientDataSet &query, const BroadcastFetch &fetch)
{
    query.Params().Clear();
    Param &param = query.Params().CreateParam(FieldType::String, fetch.parameter);
    if (!fetch.loadsAll())
        param.value = fetch.pid;
}

int MergeBroadcasts(ClientDataSet &messages, const QByteArray &packet)
{
    ClientDataSet arrived;
    arrived.SetData(packet);
    // The first packet becomes the whole list with no duplicate check, and its full record count
    // is returned.
    if (!messages.Active()) {
        messages.SetData(packet);
        messages.SetIndexFieldNames(kTimeOrder);
        messages.First();
        return messages.RecordCount();
    }
    const std::optional<QString> standingOn = messages.IsEmpty() ? std::nullopt : std::optional(currentPid(messages));
    const QSet<QString> known = pidsOf(messages);
    int added = 0;
    for (arrived.First(); !arrived.Eof(); arrived.Next()) {
        // A Pid already in the list is skipped, so refetching overlapping messages adds nothing to
        // the count.
        if (known.contains(arrived.FieldByName(kPid).AsString()))
            continue;
        appendRecord(messages, arrived);
        ++added;
    }
    // The time index is set again after appending, so new records take their place in order. The
    // cursor then goes back to the message that was current, or to the first one when the list was
    // empty or that Pid is not found.
    messages.SetIndexFieldNames(kTimeOrder);
    if (!standingOn || !messages.Locate(kPid, {*standingOn}))
        messages.First();
    return added;
}

bool StepFrom(ClientDataSet &messages, const QString &pid, BroadcastStep step)
{
    return messages.Active() && messages.Locate(kPid, {pid}) && Step(messages, step);
}

bool Step(ClientDataSet &messages, BroadcastStep step)
{
    if (!messages.Active() || messages.IsEmpty())
        return false;
    const int before = messages.RecNo();
    if (step == BroadcastStep::Older)
        messages.Prior();
    else
        messages.Next();
    // At either end Prior or Next leaves RecNo unchanged, so false means no record lies further
    // that way.
    return messages.RecNo() != before;
}

std::optional<BroadcastView> CurrentBroadcast(ClientDataSet &messages)
{
    if (!messages.Active() || messages.IsEmpty())
        return std::nullopt;
    BroadcastView view;
    view.subject = messages.FieldByName(QStringLiteral("ctheme")).AsString();
    view.time = messages.FieldByName(QStringLiteral("dt")).AsDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    view.content = RtfToText(messages.FieldByName(QStringLiteral("ccontent")).AsString().toUtf8());
    view.sender = messages.FieldByName(QStringLiteral("csender")).AsString();
    // Position text such as "3/10 ", with a trailing space.
    view.position = QStringLiteral("%1/%2 ").arg(messages.RecNo()).arg(messages.RecordCount());
    return view;
}
