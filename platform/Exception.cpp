#include "platform/Exception.h"

#include <cinttypes>
#include <cstdio>

BOOL CException::GetErrorMessage(char* lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    if (pnHelpContext != nullptr)
        *pnHelpContext = 0;
    if (lpszError != nullptr && nMaxError > 0)
        lpszError[0] = '\0';
    return FALSE;
}

void CException::Dump(std::ostream& dc) const {
    dc << "a " << ClassName() << " at " << platform::DumpPointer(this) << "\n";
}

namespace platform {

std::string DumpPointer(const void* pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "$%" PRIXPTR, reinterpret_cast<std::uintptr_t>(pointer));
    return text;
}

} // namespace platform
