#pragma once
// The telephone lines of the device as the application watches them: every voice line is opened
// for incoming calls, and the number of each identified caller is handed to on_caller_number.
// Callbacks come on the thread that made the Telephone, inside its message retrieval.
#include "platform/tapi.h"

#include <memory>
#include <string>
#include <vector>

class TelephoneLine;

class Telephone {
public:
    // Initialises telephony and opens the lines; on a device without telephony there are none.
    Telephone();
    virtual ~Telephone();
    Telephone(const Telephone&) = delete;
    Telephone& operator=(const Telephone&) = delete;

    // An identified caller on `line`; the number is empty for a withheld caller.
    virtual void on_caller_number(TelephoneLine& line, const std::u16string& number) = 0;

    DWORD api_version() const { return api_version_; }
    HLINEAPP app_handle() const { return app_handle_; }
    DWORD device_count() const { return device_count_; }
    const std::vector<std::unique_ptr<TelephoneLine>>& lines() const { return lines_; }

private:
    DWORD api_version_;
    HLINEAPP app_handle_ = 0;
    DWORD device_count_ = 0;
    std::vector<std::unique_ptr<TelephoneLine>> lines_;
};

class TelephoneLine {
public:
    TelephoneLine(Telephone* owner, DWORD device);
    ~TelephoneLine();
    TelephoneLine(const TelephoneLine&) = delete;
    TelephoneLine& operator=(const TelephoneLine&) = delete;

    HCALL call() const { return call_; }
    HLINE line() const { return line_; }
    Telephone* owner() const { return owner_; }
    DWORD ring_count() const { return ring_count_; }

    // One message of the line's callback.
    void on_message(DWORD device, DWORD message, DWORD_PTR param1, DWORD_PTR param2,
                    DWORD_PTR param3);

private:
    void on_caller_id(HCALL call);

    HCALL call_ = 0;
    HLINE line_ = 0;
    Telephone* owner_;
    DWORD ring_count_ = 0;
};

// The callback given to lineInitializeEx; the instance is the TelephoneLine of the message.
void LineCallbackFunc(DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR param1,
                      DWORD_PTR param2, DWORD_PTR param3);
