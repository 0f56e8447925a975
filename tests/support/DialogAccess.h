// The one way into the main dialog's protected members, for the tests, benchmarks and fuzz
// targets that drive the window itself. Whatever needs only the engine uses EngineRig
// instead, with no dialog at all.
#pragma once

#include "app/tarvikDlg.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

class DialogAccess : public CTarvikDlg {
public:
    using CTarvikDlg::CTarvikDlg;

    // Window and settings.
    using CTarvikDlg::LoadDelays;
    using CTarvikDlg::m_Lpt1;
    using CTarvikDlg::m_Lpt2;
    using CTarvikDlg::m_Lpt3;
    using CTarvikDlg::m_LptDlg;
    using CTarvikDlg::m_nDelayBit;
    using CTarvikDlg::m_nDelayByte;
    using CTarvikDlg::m_Operations;
    using CTarvikDlg::m_Port;
    using CTarvikDlg::m_Progress;
    using CTarvikDlg::OnSysCommand;
    using CTarvikDlg::SetLpt;
    using CTarvikDlg::UpdateData;

    // Serial programming link and device operations.
    using CTarvikDlg::ClockDelay;
    using CTarvikDlg::InitialReset;
    using CTarvikDlg::OnButtonAuto;
    using CTarvikDlg::OnButtonBlank;
    using CTarvikDlg::OnButtonErase;
    using CTarvikDlg::OnButtonLockBit;
    using CTarvikDlg::OnButtonProgram;
    using CTarvikDlg::OnButtonVerify;
    using CTarvikDlg::ProgramEnable;
    using CTarvikDlg::SendInstructionFormat;

    // Hex loader.
    using CTarvikDlg::DecodeIntelHex;
    using CTarvikDlg::HexDigitValue;
    using CTarvikDlg::m_bImageLoaded;
    using CTarvikDlg::m_FileBuffer;
    using CTarvikDlg::m_FlashImage;
    using CTarvikDlg::m_nFileLength;
    using CTarvikDlg::m_nLastAddress;
    using CTarvikDlg::OnButtonOpenHexFile;
    using CTarvikDlg::StoreHexRecord;

    // Puts text into the text area as a read of a file with that content would.
    void SetText(const std::string& text) {
        if (text.size() > m_FileBuffer.size())
            throw std::length_error("text larger than the text area");
        std::copy(text.begin(), text.end(), m_FileBuffer.begin());
        m_nFileLength = static_cast<DWORD>(text.size());
    }
    // True when the text area starts with text, byte for byte.
    bool TextAreaHolds(const std::string& text) const {
        return text.size() <= m_FileBuffer.size() &&
               std::equal(text.begin(), text.end(), m_FileBuffer.begin(),
                          [](char a, BYTE b) { return static_cast<BYTE>(a) == b; });
    }
    std::vector<BYTE> Image() const { return {m_FlashImage.begin(), m_FlashImage.end()}; }
    void SetImage(const std::vector<BYTE>& image) {
        std::copy(image.begin(), image.end(), m_FlashImage.begin());
    }
};
