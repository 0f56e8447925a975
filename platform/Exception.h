// The root of the exceptions that the port layer and the file class throw (by value; catch
// by reference). The dialog's command wrapper reports any of them with its text.
#pragma once

#include "base/WinTypes.h"

#include <ostream>
#include <string>

class CException {
public:
    virtual ~CException() = default;
    // Copies the exception's text into the buffer, at most nMaxError characters with the
    // terminating zero; FALSE (and an empty buffer) when there is no text.
    virtual BOOL GetErrorMessage(char* lpszError, UINT nMaxError,
                                 UINT* pnHelpContext = nullptr) const;
    virtual const char* ClassName() const { return "CException"; }
    // Diagnostic output: "a <class> at $<address>" and a line end.
    virtual void Dump(std::ostream& dc) const;
};

namespace platform {
// The pointer format of the diagnostic dumps: a dollar sign and upper-case hex digits.
std::string DumpPointer(const void* pointer);
} // namespace platform
