// What port detection found at one base address.
#pragma once

#include "base/WinTypes.h"

class CParallelPortSettings {
public:
    enum PortType : std::uint32_t {
        ParallelTypeUndefined = 0,
        ParallelTypeSPP = 1,
        ParallelTypePS2 = 2,
        ParallelTypeEPP = 3,
        ParallelTypeECP = 4,
    };

    // The values stand for the ECR's mode field (bits 7 to 5) but are not the field itself.
    enum ECPPortMode : std::uint32_t {
        ECPModeUndefined = 0,      // field 101, and every port that is not ECP
        ECPModeSPP = 1,            // 000
        ECPModePS2 = 2,            // 001
        ECPModeFastCentronics = 3, // 010
        ECPModeECP = 4,            // 011
        ECPModeEPP = 5,            // 100
        ECPModeTest = 6,           // 110
        ECPModeConfiguration = 7,  // 111
    };

    CParallelPortSettings() = default;
    CParallelPortSettings(const CParallelPortSettings&) = default;
    CParallelPortSettings& operator=(const CParallelPortSettings&) = default;

    WORD m_nBaseAddress = 0;
    PortType m_Type = ParallelTypeUndefined;
    ECPPortMode m_ECPMode = ECPModeUndefined;
};
