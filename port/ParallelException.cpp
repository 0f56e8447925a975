#include "port/ParallelException.h"

#include "platform/Assert.h"
#include "platform/ErrorCodes.h"
#include "platform/Trace.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

BOOL CParallelException::GetErrorMessage(char* lpszError, UINT nMaxError,
                                         UINT* pnHelpContext) const {
    ASSERT(lpszError != nullptr);
    if (pnHelpContext != nullptr)
        *pnHelpContext = 0;
    if (lpszError == nullptr)
        return FALSE;

    const std::optional<std::string> text = platform::SystemErrorText(m_dwError);
    if (!text) {
        if (nMaxError > 0)
            lpszError[0] = '\0';
        return FALSE;
    }
    if (nMaxError == 0)
        return TRUE;
    const std::size_t length = std::min<std::size_t>(text->size(), nMaxError - 1);
    std::memcpy(lpszError, text->data(), length);
    lpszError[length] = '\0';
    return TRUE;
}

std::string CParallelException::GetErrorMessage() const {
    std::vector<char> buffer(4096, '\0');
    GetErrorMessage(buffer.data(), static_cast<UINT>(buffer.size()), nullptr);
    return std::string(buffer.data());
}

void CParallelException::Dump(std::ostream& dc) const {
    CException::Dump(dc);
    dc << "m_dwError = " << static_cast<unsigned long>(m_dwError);
}

void ThrowParallelException(DWORD dwError) {
    if (dwError == 0)
        dwError = GetLastError();
    CParallelException exception(dwError);
    TRACE("Warning: throwing CParallelException for error %d\n", static_cast<int>(dwError));
    throw exception;
}
