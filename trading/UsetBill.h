#pragma once
// `TsetBill`: the order submission thread. The order window appends its order to the data
// module's order dataset and asks for a submission; every 500 ms the thread sends what was
// asked for, so two orders placed within that time travel together. The send itself does not
// wait for the server's answer; `takeSent` (see TDM::saveDataP_asyc) learns which orders went
// with each send and whom to tell its answer.

#include "serverlink/UDM.h"

#include <atomic>
#include <functional>
#include <thread>

class TsetBill {
public:
    explicit TsetBill(TDM &dm, std::function<TDM::SaveAnswered()> takeSent = {});
    ~TsetBill();
    TsetBill(const TsetBill &) = delete;
    TsetBill &operator=(const TsetBill &) = delete;

    void RequestSubmission() { submissionRequest = true; }

private:
    void Execute(std::stop_token stop);

    TDM &dataModule;
    const std::function<TDM::SaveAnswered()> takeSent;
    std::atomic_bool submissionRequest = false;
    std::jthread thread;
};
