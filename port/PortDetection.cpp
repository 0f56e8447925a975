// Which base addresses carry a port, and of what kind.
#include "platform/Assert.h"
#include "platform/ErrorCodes.h"
#include "platform/Machine.h"
#include "platform/Trace.h"
#include "port/ParallelPort.h"

#include <algorithm>
#include <optional>

namespace {

constexpr WORD kEcrOffset = 0x402;
constexpr WORD kEcrOffsetInHighRange = 2;
constexpr WORD kEppAddressOffset = 3;
constexpr WORD kStatusOffset = 1;
constexpr WORD kMonochromeAdapterBase = 0x3BC; // too few addresses there for EPP
constexpr WORD kLegacyBases[] = {0x3BC, 0x378, 0x278};

using Mode = CParallelPortSettings::ECPPortMode;

// ECR mode field (bits 7..5) to the mode it stands for.
constexpr Mode kModeOfField[8] = {
    CParallelPortSettings::ECPModeSPP,
    CParallelPortSettings::ECPModePS2,
    CParallelPortSettings::ECPModeFastCentronics,
    CParallelPortSettings::ECPModeECP,
    CParallelPortSettings::ECPModeEPP,
    CParallelPortSettings::ECPModeUndefined,
    CParallelPortSettings::ECPModeTest,
    CParallelPortSettings::ECPModeConfiguration,
};

// The field that selects a mode: its place in kModeOfField. ECPModeUndefined has none (the
// reserved field 101 reads as it, but is never written).
std::optional<int> FieldOfMode(Mode mode) {
    if (mode == CParallelPortSettings::ECPModeUndefined)
        return std::nullopt;
    for (int field = 0; field < 8; ++field) {
        if (kModeOfField[field] == mode)
            return field;
    }
    return std::nullopt;
}

} // namespace

WORD CParallelPort::EcrAddress(WORD nBaseAddress) {
    for (const auto& [base, high] : sm_HighBases) {
        if (base == nBaseAddress)
            return high == 0 ? 0 : static_cast<WORD>(high + kEcrOffsetInHighRange);
    }
    return static_cast<WORD>(nBaseAddress + kEcrOffset);
}

BOOL CParallelPort::GetECPPort(WORD nBaseAddress) {
    // A port without a second register range has no ECR, and whatever answers at
    // base + 0x402 belongs to some other device.
    const WORD ecr = EcrAddress(nBaseAddress);
    if (ecr == 0)
        return FALSE;
    const int e = _inp(ecr);
    int c = (ReadControl(nBaseAddress) & 0x02) >> 1;

    // A real ECR reports an empty FIFO that is not full.
    if (!((e & 0x01) == 1 && (e & 0x02) == 0))
        return FALSE;

    // An address that merely echoes the control register must not pass as an ECR.
    if (c == 0) {
        WriteControl(nBaseAddress, 0x0F);
        c = (ReadControl(nBaseAddress) & 0x02) >> 1;
    }
    if (c == ((e & 0x02) >> 1))
        return FALSE;

    _outp(ecr, 0x34);
    const BOOL found = _inp(ecr) == 0x35;
    _outp(ecr, e);
    return found;
}

BOOL CParallelPort::GetEPPTimeoutBit(WORD nBaseAddress) {
    // Some chips clear the flag by writing 1, others by writing 0.
    _outp(static_cast<WORD>(nBaseAddress + kStatusOffset), 0x01);
    _outp(static_cast<WORD>(nBaseAddress + kStatusOffset), 0x00);
    return (ReadStatus(nBaseAddress) & 0x01) != 0;
}

BOOL CParallelPort::GetEPPPort(WORD nBaseAddress) {
    const WORD address = static_cast<WORD>(nBaseAddress + kEppAddressOffset);
    _outp(address, 0x55);
    GetEPPTimeoutBit(nBaseAddress);
    int value = _inp(address);
    GetEPPTimeoutBit(nBaseAddress);
    if (value != 0x55)
        return FALSE;

    _outp(address, 0xAA);
    GetEPPTimeoutBit(nBaseAddress);
    value = _inp(address);
    GetEPPTimeoutBit(nBaseAddress);
    return value == 0xAA;
}

BOOL CParallelPort::GetSPPPort(WORD nBaseAddress) {
    WriteControl(nBaseAddress, 0x0F);
    WriteData(nBaseAddress, 0x55);
    if (ReadData(nBaseAddress) != 0x55)
        return FALSE;
    WriteData(nBaseAddress, 0xAA);
    return ReadData(nBaseAddress) == 0xAA;
}

BOOL CParallelPort::GetPS2Port(WORD nBaseAddress) {
    // With the data lines switched to inputs, a bidirectional port no longer reads back
    // what was written.
    WriteControl(nBaseAddress, 0x2F);
    BOOL bidirectional = FALSE;
    WriteData(nBaseAddress, 0x55);
    if (ReadData(nBaseAddress) != 0x55) {
        bidirectional = TRUE;
    } else {
        WriteData(nBaseAddress, 0xAA);
        bidirectional = ReadData(nBaseAddress) != 0xAA;
    }
    WriteControl(nBaseAddress, 0x0F);
    return bidirectional;
}

CParallelPortSettings::ECPPortMode CParallelPort::ReadECPMode(WORD nBaseAddress) {
    const WORD ecr = EcrAddress(nBaseAddress);
    if (ecr == 0)
        return CParallelPortSettings::ECPModeUndefined;
    const int field = (_inp(ecr) >> 5) & 0x07;
    return kModeOfField[field];
}

BOOL CParallelPort::GetPort(WORD nBaseAddress, CParallelPortSettings& settings) {
    // Whatever hangs on the data lines sees the probes' patterns: on the programming
    // adapter, D1 is the chip's RESET, and 0x55 left there would hold the chip in reset (its
    // own program stopped) until the first operation. So a port that is found gets back
    // the data register it had. The ECP test never writes it.
    const int foundData = ReadData(nBaseAddress);
    if (GetECPPort(nBaseAddress)) {
        settings.m_nBaseAddress = nBaseAddress;
        settings.m_Type = CParallelPortSettings::ParallelTypeECP;
        settings.m_ECPMode = ReadECPMode(nBaseAddress);
        return TRUE;
    }
    // An EPP address cycle drives the data lines too.
    if (nBaseAddress != kMonochromeAdapterBase && GetEPPPort(nBaseAddress)) {
        WriteData(nBaseAddress, foundData);
        settings.m_nBaseAddress = nBaseAddress;
        settings.m_Type = CParallelPortSettings::ParallelTypeEPP;
        settings.m_ECPMode = CParallelPortSettings::ECPModeUndefined;
        return TRUE;
    }
    if (GetSPPPort(nBaseAddress)) {
        const BOOL bidirectional = GetPS2Port(nBaseAddress);
        WriteData(nBaseAddress, foundData);
        settings.m_nBaseAddress = nBaseAddress;
        settings.m_Type = bidirectional ? CParallelPortSettings::ParallelTypePS2
                                        : CParallelPortSettings::ParallelTypeSPP;
        settings.m_ECPMode = CParallelPortSettings::ECPModeUndefined;
        return TRUE;
    }
    settings = CParallelPortSettings();
    return FALSE;
}

void CParallelPort::DetectPorts(int nDevices) {
    const std::size_t bound = static_cast<std::size_t>(std::max(nDevices, 0));
    CParallelPortSettings settings;
    auto probe = [&](WORD base) {
        if (GetPort(base, settings))
            sm_Ports.push_back(settings);
    };

    // 0x3BC is always probed; every later address only while the table is short.
    probe(kLegacyBases[0]);
    for (WORD base : {kLegacyBases[1], kLegacyBases[2]}) {
        if (sm_Ports.size() < bound)
            probe(base);
    }
    // Ports on expansion cards sit at addresses the operating system reports.
    for (const platform::ReportedPort& reported : platform::CurrentMachine().ReportedPorts()) {
        if (sm_Ports.size() >= bound)
            break;
        const WORD base = reported.base;
        const bool known = std::any_of(sm_Ports.begin(), sm_Ports.end(),
                                       [&](const auto& p) { return p.m_nBaseAddress == base; });
        const bool legacy = std::find(std::begin(kLegacyBases), std::end(kLegacyBases), base) !=
                            std::end(kLegacyBases);
        if (!known && !legacy) {
            sm_HighBases.emplace_back(base, reported.baseHigh);
            probe(base);
        }
    }

    if (sm_Ports.empty())
        TRACE("Could not detect any parallel ports on this machine\n");
}

void CParallelPort::SetECPMode(CParallelPortSettings::ECPPortMode mode) {
    ASSERT(IsOpen());
    if (!IsOpen())
        return;
    const CParallelPortSettings& entry = sm_Ports[static_cast<std::size_t>(m_nPortIndex)];
    ASSERT(entry.m_Type == CParallelPortSettings::ParallelTypeECP);
    if (entry.m_Type != CParallelPortSettings::ParallelTypeECP)
        return;
    ASSERT(mode != CParallelPortSettings::ECPModeUndefined);

    const WORD ecr = EcrAddress(m_nBaseAddress);
    if (ecr == 0)
        return;
    int value = _inp(ecr) & 0x1F;
    const std::optional<int> field = FieldOfMode(mode);
    ASSERT(field.has_value());
    if (field)
        value |= *field << 5;
    _outp(ecr, value);
    sm_Ports[static_cast<std::size_t>(m_nPortIndex)].m_ECPMode = mode;
}

CParallelPortSettings::ECPPortMode CParallelPort::GetECPMode() {
    ASSERT(IsOpen());
    if (!IsOpen())
        return CParallelPortSettings::ECPModeUndefined;
    const CParallelPortSettings& entry = sm_Ports[static_cast<std::size_t>(m_nPortIndex)];
    ASSERT(entry.m_Type == CParallelPortSettings::ParallelTypeECP);
    if (entry.m_Type != CParallelPortSettings::ParallelTypeECP)
        return entry.m_ECPMode;
    ASSERT(ReadECPMode(entry.m_nBaseAddress) == entry.m_ECPMode);
    return entry.m_ECPMode;
}

BOOL CParallelPort::PortPresent(int nPort) {
    platform::Machine& machine = platform::CurrentMachine();
    HANDLE device = machine.OpenLptDevice(nPort);
    if (device != INVALID_HANDLE_VALUE) {
        machine.CloseLptDevice(device);
        return TRUE;
    }
    // The device exists but is closed to us or held by another program.
    const DWORD error = GetLastError();
    return error == ERROR_ACCESS_DENIED || error == ERROR_GEN_FAILURE || error == ERROR_BUSY;
}
