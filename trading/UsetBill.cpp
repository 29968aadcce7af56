/*
 * Starts the submission thread in the constructor and stops and joins it in the destructor.
 * Execute checks the request flag every 500 ms and sends the whole order dataset as one "888802"
 * request.
 */
#include "trading/UsetBill.h"

#include "marketdata/StoppableSleep.h"

namespace {

constexpr std::chrono::milliseconds kPollInterval(500);

}  // namespace

TsetBill::TsetBill(TDM &dm, std::function<TDM::SaveAnswered()> whomToAnswer)
    : dataModule(dm)
    , takeSent(std::move(whomToAnswer))
    , thread([this](std::stop_token stop) { Execute(stop); })
{
}

TsetBill::~TsetBill()
{
    thread.request_stop();
    thread.join();
}

void TsetBill::Execute(std::stop_token stop)
{
    while (SleepUnlessStopped(stop, kPollInterval)) {
        // exchange clears the flag as it reads it. Requests made before this point join this send;
        // later ones wait for the next poll.
        if (submissionRequest.exchange(false))
            dataModule.saveDataP_asyc(dataModule.CDSsetbill, QStringLiteral("888802"), takeSent);
    }
}
