#include "tools/cli/FuseGuard.h"

#include "isp/ChipIdentity.h"

#include <cstdio>
#include <span>

namespace cli {

namespace {

std::string Hex(BYTE value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

std::string State(const isp::FuseBit& bit, bool programmed) {
    return std::string(programmed ? "programmed (" : "unprogrammed (") +
           (programmed ? bit.pszProgrammed : bit.pszUnprogrammed) + ")";
}

} // namespace

const char* FuseByteName(FuseByteKind kind) {
    return kind == FuseByteKind::Low ? "low" : "high";
}

FuseVerdict JudgeFuseByte(const isp::Part& part, FuseByteKind kind, BYTE oldLow, BYTE oldValue,
                          BYTE newValue) {
    FuseVerdict verdict;
    const std::span<const isp::FuseBit> bits =
        kind == FuseByteKind::Low ? part.Fuses() : part.HighFuses();
    for (const isp::FuseBit& bit : bits) {
        const bool was = (oldValue & bit.nMask) == 0;
        const bool will = (newValue & bit.nMask) == 0;
        if (was == will)
            continue;
        verdict.changes.push_back(std::string(bit.name) + ": " + State(bit, was) + " -> " +
                                  State(bit, will));
        if (!bit.bWritable)
            verdict.refusal = Hex(newValue) + " changes " + bit.name +
                              ", which the serial interface cannot change: the chip would keep "
                              "its old bit and the read-back would fail. Keep the bit as it is "
                              "(" +
                              bit.name + " is " + (was ? "programmed" : "unprogrammed") + " in " +
                              Hex(oldValue) + ").";
        if (std::string(bit.name) == "RSTDISBL" && will) {
            verdict.needsYes = Hex(newValue) + " programs RSTDISBL: the reset pin becomes an I/O "
                                               "pin, and the chip will no longer enter serial "
                                               "programming (only a high-voltage programmer "
                                               "undoes it).";
            verdict.locksOut = true;
        }
    }
    if (kind == FuseByteKind::Low && verdict.needsYes.empty()) {
        const isp::ClockSource now = isp::ClockSourceOf(part, oldLow);
        const isp::ClockSource next = isp::ClockSourceOf(part, newValue);
        if (next != now && isp::ClockSourceNeedsBoard(next)) {
            verdict.needsYes = Hex(newValue) + " selects " + isp::ClockSourceText(part, newValue) +
                               " instead of " + isp::ClockSourceText(part, oldLow) +
                               ": on a board without it the chip will no longer run, nor answer "
                               "on its serial interface (that clock fitted, or a high-voltage "
                               "programmer, brings it back).";
            verdict.locksOut = true;
        }
    }
    return verdict;
}

} // namespace cli
