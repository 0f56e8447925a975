// An AT90S8535 seen from its serial programming pins: RESET, SCK, MOSI in, MISO out; or
// any other part of the family (SetPart), which speaks the same instructions with its own
// sizes, busy values, lock and fuse bits and echo.
//
// The chip listens while RESET is low after a proper reset: power applied, or RESET
// falling, while SCK is low. From then on it frames what it receives into four-byte
// instructions, taking MOSI on every rising SCK edge, most significant bit first, and
// changing MISO after every falling edge. Each byte it receives goes back out on MISO
// during the next byte, so the 0x53 of Programming Enable echoes during the third byte
// when the chip's framing matches the programmer's; read instructions put their answer
// into the fourth byte instead. Its framing is a plain bit count: one extra SCK pulse
// between instructions moves it by one bit, which is how a programmer regains step.
//
// Until Programming Enable has been accepted the chip only watches for it: it drives
// MISO (and so echoes) only in a frame whose first byte it took as 0xAC, and it enters
// programming mode on 0xAC 0x53 in the first two bytes. SCK edges within 20 ms of the
// reset do not reach the programming logic at all. RESET going high ends programming
// mode and lets the chip run.
//
// After Chip Erase the chip executes nothing more in that programming session: every
// instruction is shifted in and echoed as usual, reads included, but none is acted on or
// answered until RESET has been given a positive pulse and programming mode entered again.
//
// Answers in the fourth byte: Read Program Memory (0x20 low, 0x28 high; word address in
// bits 3..0 of byte 2 and byte 3), Read EEPROM (0xA0; nine address bits), Read Signature
// (0x30; 0x1E 0x93 0x03 at 0 to 2, 0xFF at 3) and Read Lock and Fuse Bits (0x58: bit 7
// LB1, bit 6 LB2, bit 5 SPIEN, bit 0 FSTRT, 0 = programmed; the other bits read 1). In
// lock mode 3 the memory and signature reads answer with the byte just received (the
// third), as every other byte is echoed: the chip cannot answer with the fourth byte
// while that byte is still coming in. Writes take effect as ChipMemory describes.
#pragma once

#include "sim/ChipMemory.h"
#include "sim/PartModel.h"

#include <array>
#include <cstdint>
#include <functional>

namespace sim {

struct ChipCounters {
    unsigned framesReceived = 0;     // four-byte frames as the chip counted them
    unsigned instructions = 0;       // frames acted on in programming mode (with the enables)
    unsigned programmingEnables = 0; // times programming mode was entered
    unsigned writesLost = 0;         // writes dropped because a write or erase was running
    unsigned writesRefused = 0;      // writes refused by the lock bits
    unsigned ignoredAfterErase = 0;  // instructions between Chip Erase and the RESET pulse
};

class At90s8535 {
public:
    static constexpr std::array<std::uint8_t, 3> kSignature{0x1E, 0x93, 0x03};
    // How long the chip needs after its reset before it takes Programming Enable.
    static constexpr std::uint64_t kResetToEnableMicroseconds = 20'000;

    // The levels on the chip's pins, given after every change of any of them. The first
    // call is the moment power comes on. When RESET and SCK change in the same call, the
    // chip sees RESET change first.
    void SetPins(bool sck, bool reset, bool mosi);
    // Power goes away: the memories keep their contents, everything else is forgotten,
    // and the next SetPins powers the chip up again.
    void PowerOff();
    // Whether the chip drives MISO, and the level it drives (meaningless when it does not).
    bool MisoDriven() const { return m_misoDriven; }
    bool Miso() const { return m_misoLevel; }

    bool InProgrammingMode() const { return m_programming; }
    // Chip Erase was taken in this programming session: nothing more is, until a RESET pulse.
    bool AwaitingResetPulse() const { return m_awaitingResetPulse; }
    // Listening for instructions: RESET low after a proper reset.
    bool Listening() const { return m_listening; }

    ChipMemory& Memory() { return m_memory; }
    const ChipMemory& Memory() const { return m_memory; }
    const ChipContents& Contents() const { return m_memory.Contents(); }
    const ChipCounters& Counters() const { return m_counters; }
    void ClearCounters() { m_counters = {}; }

    // Called when the chip leaves reset (RESET rising, or the power going) after its
    // memories changed: the end of every programming session that wrote or erased
    // anything, which is when what the chip keeps is worth keeping.
    void SetChangeHandler(std::function<void()> handler) { m_changeHandler = std::move(handler); }

    // Fault: after every proper reset the chip's framing is out of step, so that the first
    // k Programming Enables fail (no echo, no programming mode) when each failure is
    // followed by one extra SCK pulse, and the next one succeeds. The framing starts
    // 32 - k bits into a frame. With k >= 32 the chip never comes into step: besides, it
    // misses the first SCK edge after every frame it rejects, which cancels the pulse.
    void SetOutOfSyncEnables(unsigned k) { m_outOfSyncEnables = k; }
    // Another part of the family in the socket: its sizes, busy values, lock and fuse
    // bits, echo, write times and signature. What the memories hold is left as it is.
    void SetPart(const PartModel& part);
    const PartModel& Part() const { return *m_part; }
    // What the board offers as a clock besides the chip's own RC oscillator (nothing, by
    // default). A part whose fuses choose a clock the board lacks has no clock: it does not
    // answer on its serial interface, as a chip whose RESET pin the fuses made an I/O pin
    // does not. Both are judged by the fuses as they are at the reset.
    void SetBoardClock(BoardClock clock) { m_boardClock = clock; }
    BoardClock GetBoardClock() const { return m_boardClock; }
    // Whether the fuses keep the chip from serial programming now: its RESET pin disabled,
    // or its clock source absent.
    bool FusesLockOut() const;

    // Only three other signature bytes (a part the simulated chip cannot be otherwise).
    void SetSignature(const std::array<std::uint8_t, 3>& signature) { m_signature = signature; }
    const std::array<std::uint8_t, 3>& Signature() const { return m_signature; }

private:
    void ResetFell(bool sckWasHigh);
    void LeaveReset();
    void RisingEdge();
    void FallingEdge();
    void ByteReceived(unsigned index, std::uint8_t byte);
    void FrameReceived();
    void Execute();
    std::uint8_t ReadAnswer() const;
    void Count(WriteResult result);
    void WriteFuses(std::uint8_t second);
    void LoadOutput(std::uint8_t byte, bool drive);
    static std::uint64_t Now();

    ChipMemory m_memory;
    ChipCounters m_counters;
    std::function<void()> m_changeHandler;
    std::uint64_t m_changesReported = 0;
    unsigned m_outOfSyncEnables = 0;
    std::array<std::uint8_t, 3> m_signature = kSignature;
    const PartModel* m_part = &DefaultPartModel();
    BoardClock m_boardClock = BoardClock::None;

    // Pins as last seen.
    bool m_powered = false;
    bool m_sck = false;
    bool m_reset = true;
    bool m_mosi = false;

    // Serial interface.
    bool m_listening = false;
    std::uint64_t m_readyAt = 0;
    bool m_programming = false;
    bool m_awaitingResetPulse = false;
    unsigned m_bit = 0; // bits of the current frame received, 0 to 31
    std::uint8_t m_shift = 0;
    std::array<std::uint8_t, 4> m_frame{};
    bool m_frameEchoes = false;  // this frame began with 0xAC or came in programming mode
    bool m_missNextEdge = false; // fault k >= 32
    std::uint8_t m_out = 0;      // byte going out on MISO
    unsigned m_outBits = 8;      // bits of m_out already put out
    bool m_outDrive = false;     // whether m_out is driven onto MISO
    bool m_misoDriven = false;
    bool m_misoLevel = true;
};

} // namespace sim
