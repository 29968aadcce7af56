#pragma once
// `TsetBill`: the order submission thread. The order window appends its order to the data
// module's order dataset and asks for a submission; every 500 ms the thread sends what was
// asked for, so two orders placed within that time travel together. The send itself does not
// wait for the server's answer.

#include <atomic>
#include <thread>

class TDM;

class TsetBill {
public:
    explicit TsetBill(TDM &dm);
    ~TsetBill();
    TsetBill(const TsetBill &) = delete;
    TsetBill &operator=(const TsetBill &) = delete;

    void RequestSubmission() { submissionRequest = true; }

private:
    void Execute(std::stop_token stop);

    TDM &dataModule;
    std::atomic_bool submissionRequest = false;
    std::jthread thread;
};
