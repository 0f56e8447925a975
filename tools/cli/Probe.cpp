// probe: for a set-up that does not answer, each link of the chain checked on its own, in
// the order a fault would hide the next: the port, its output lines and MISO, Programming
// Enable's echo, the signature. Every finding comes with its likely cause.
#include "tools/cli/CableSearch.h"
#include "tools/cli/ChipChecks.h"
#include "tools/cli/Commands.h"
#include "tools/cli/ExitStatus.h"
#include "tools/cli/FuseRecord.h"

#include "isp/PartOperations.h"
#include "port/ParallelPort.h"

#include <string>
#include <vector>

namespace cli {

namespace {

constexpr int kSck = 0x01;   // data bit 0
constexpr int kReset = 0x02; // data bit 1

class Report {
public:
    explicit Report(std::FILE* out) : m_out(out) {}
    void Ok(const char* step, const std::string& text) { Line(step, "ok  ", text); }
    void Bad(const char* step, const std::string& text) {
        Line(step, "FAIL", text);
        m_bad = true;
    }
    bool AnyBad() const { return m_bad; }

private:
    void Line(const char* step, const char* verdict, const std::string& text) {
        std::fprintf(m_out, "%-10s %s  %s\n", step, verdict, text.c_str());
        std::fflush(m_out);
    }
    std::FILE* m_out;
    bool m_bad = false;
};

} // namespace

int RunProbe(CommandContext& c) {
    Report report(c.out);
    Programmer& p = c.programmer;
    try {
        p.OpenPort();
    } catch (const Failure& f) {
        report.Bad("Port", f.message);
        return kPortOrAdapter;
    }
    report.Ok("Port", p.PortDescription() + " claimed");
    CParallelPort& port = p.Port();

    // The output latches first: a register that does not keep its value means no port
    // hardware answers at this address.
    const int data = port.ReadData();
    port.WriteData(data ^ (kSck | kReset));
    const bool latches = port.ReadData() == (data ^ (kSck | kReset));
    port.WriteData(data);
    if (!latches) {
        report.Bad("Lines", "the data register does not keep what is written: no port "
                            "hardware answers at this address");
        return kPortOrAdapter;
    }

    // Each line low then high, the others high (the chip runs and ignores them), MISO read
    // after each. Before programming mode nothing should drive MISO from these lines.
    // The lines go through the chosen adapter's pins, its buffers enabled and its supply on.
    p.DrivingLines();
    isp::SerialLink& wires = p.Link();
    wires.HoldCable();
    wires.SetClockLevel(true);
    wires.SetResetLevel(true);
    wires.SetMosi(true);
    struct Line {
        const char* name;
        void (isp::SerialLink::*set)(bool);
    };
    const Line lines[] = {{"SCK", &isp::SerialLink::SetClockLevel},
                          {"RESET", &isp::SerialLink::SetResetLevel},
                          {"MOSI", &isp::SerialLink::SetMosi}};
    std::vector<std::string> follows;
    bool everHigh = false;
    bool everLow = false;
    for (const Line& line : lines) {
        bool levels[2];
        for (int high = 0; high < 2; ++high) {
            Programmer::CheckStop();
            (wires.*line.set)(high != 0);
            levels[high] = wires.ReadMiso();
            (levels[high] ? everHigh : everLow) = true;
        }
        if (levels[0] != levels[1])
            follows.push_back(line.name);
    }
    p.Link().EndProgram();
    if (!follows.empty()) {
        std::string names;
        for (const std::string& n : follows)
            names += (names.empty() ? "" : ", ") + n;
        report.Bad("Lines", "MISO follows " + names +
                                ": a connector wired the wrong way round, the adapter in a "
                                "port with another pin-out, or shorted lines");
    } else if (!everHigh) {
        report.Bad("Lines", "MISO stuck low while SCK, RESET and MOSI were driven one at a "
                            "time: MISO shorted to ground, or no power on the target");
    } else {
        report.Ok("Lines", std::string("SCK, RESET and MOSI driven one at a time; MISO read ") +
                               (everLow ? "changing" : "high throughout") +
                               ", as expected before programming mode");
    }

    // The engine's entry into programming mode, with what its attempts saw: how many it
    // took (between them one extra SCK pulse moves an out-of-step chip's framing on by one
    // bit) and the levels MISO gave.
    isp::SerialLink& link = p.Link();
    {
        isp::TimingRun run(p.Timing());
        isp::EnableAttempts seen;
        const bool answered = isp::EnterProgramming(link, ChosenPart(c.options), 0, &seen);
        const bool silentPart = answered && seen.bWithoutEcho;
        const bool seenHigh = seen.bSeenHigh;
        const bool seenLow = seen.bSeenLow;
        const int attempt = seen.nAttempts;
        if (!answered) {
            link.EndProgram();
            const std::string fuses = RecordedFuseLockOut(c.options);
            if (!seenLow && !fuses.empty())
                report.Bad("Enable", "Programming Enable not echoed in 32 attempts and MISO "
                                     "read high throughout. The likely cause: " +
                                         fuses);
            else if (!seenLow)
                report.Bad("Enable", "Programming Enable not echoed in 32 attempts and MISO "
                                     "read high throughout: nothing drives MISO. Likely the "
                                     "adapter is in another port, the target has no power, or "
                                     "the connector is the wrong way round");
            else if (!seenHigh)
                report.Bad("Enable", "Programming Enable not echoed in 32 attempts and MISO "
                                     "read low throughout: MISO stuck low (a short to ground, "
                                     "or an unpowered chip)");
            else
                report.Bad("Enable", "the chip answers but never in step: its clock may be "
                                     "too slow for this bit clock (try --sck-us 20 or "
                                     "--bit-delay 5), or the cable too long");
            // Perhaps the cable is another one: the adapter that answers is named.
            const CableSearchResult found =
                SearchCables(p, c.options.knownAdapters, c.options.adapter);
            if (!found.answering.empty()) {
                report.Bad("Adapter", "The chip answers with the " + found.answering +
                                          " wiring: use --adapter " + found.answering + ".");
                report.Ok("Signature",
                          found.signature + " with the " + found.answering + " wiring");
            } else if (!found.misoStuckLow.empty()) {
                std::string names;
                for (const std::string& name : found.misoStuckLow)
                    names += (names.empty() ? "" : ", ") + name;
                report.Bad("Adapter", "no other adapter answers; with the " + names +
                                          " wiring MISO reads low throughout: lines that may "
                                          "reach a chip whose MISO is held down");
            } else {
                report.Bad("Adapter", "no other adapter of the table or of yours answers");
            }
            return kPortOrAdapter;
        }
        if (silentPart)
            report.Ok("Enable", "no echo, as this part gives none; its signature answers");
        else
            report.Ok("Enable",
                      "Programming Enable echoed at attempt " + std::to_string(attempt) +
                          (attempt > 1 ? " (the chip was out of step and came into step)" : ""));

        const std::array<BYTE, 3> signature =
            isp::ReadSignature(link, [] { Programmer::CheckStop(); });
        const isp::Part* chosen = ChosenPart(c.options);
        const isp::Part* found = isp::PartWithSignature(signature);
        const isp::Part& part =
            chosen != nullptr ? *chosen : (found != nullptr ? *found : isp::DefaultPart());
        const ChipIdentity chip = IdentifyChip(link, part);
        link.EndProgram();
        if (chip.SignatureHidden())
            report.Ok("Signature", "unreadable: the chip is in lock mode 3 ('tarvik-cli erase' "
                                   "unlocks it)");
        else if (found != nullptr && (chosen == nullptr || chosen == found))
            report.Ok("Signature",
                      SignatureText(chip.signature) + ": " + SignatureMeaning(chip.signature));
        else
            report.Bad("Signature",
                       SignatureText(chip.signature) + ": " + SignatureMeaning(chip.signature) +
                           (chosen != nullptr ? std::string(", not the --part ") + chosen->name
                                              : std::string()));
        if (!chip.lockBitsRead && chip.lockMode != 3)
            report.Ok("Lock", std::string("not readable on the ") + part.name);
        else if (part.fuseAccess == isp::FuseAccess::BitZeroOfLockByte)
            report.Ok("Lock", "mode " + LockModeMeaning(chip.lockMode) + ", " +
                                  part.Fuses().back().name + " " +
                                  ((chip.fuses & 0x01) == 0 ? "programmed" : "unprogrammed"));
        else
            report.Ok("Lock", "mode " + LockModeMeaning(chip.lockMode));
    }
    std::fprintf(c.out, report.AnyBad() ? "Something is wrong: see the lines marked FAIL.\n"
                                        : "The port, the adapter and the chip answer as they "
                                          "should.\n");
    return report.AnyBad() ? kChipDisagreed : kDone;
}

} // namespace cli
