// The port layer's exception: a Win32 error code and the system's text for it.
#pragma once

#include "base/WinTypes.h"
#include "platform/Exception.h"

#include <string>

class CParallelException : public CException {
public:
    explicit CParallelException(DWORD dwError) : m_dwError(dwError) {}

    BOOL GetErrorMessage(char* lpszError, UINT nMaxError,
                         UINT* pnHelpContext = nullptr) const override;
    // The text for m_dwError; empty when the system has none.
    std::string GetErrorMessage() const;
    const char* ClassName() const override { return "CParallelException"; }
    void Dump(std::ostream& dc) const override;

    DWORD m_dwError;
};

// Traces the failure and throws CParallelException; a code of 0 takes the last error.
[[noreturn]] void ThrowParallelException(DWORD dwError);
