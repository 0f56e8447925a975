// The command line of tarvik-transfer.
#pragma once

#include <string>
#include <vector>

struct TransferOptions {
    enum class Command { None, Send, Receive };

    Command command = Command::None;
    std::string file;
    int port = 1;               // LPT number
    int waitSeconds = 0;        // how long to keep offering the set-up to a PC not yet ready
    bool simulate = false;      // both PCs in this process, on the simulated cable
    std::string traceLinesPath; // with simulate: the cable's lines as a Value Change Dump
    bool help = false;
    bool version = false;
    std::string error; // set when the command line is not understood
};

TransferOptions ParseTransferOptions(const std::vector<std::string>& arguments);
std::string TransferUsage(const std::string& program);
