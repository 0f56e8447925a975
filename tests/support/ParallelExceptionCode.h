// "Throws a parallel exception with code N", for any call: the code of the
// CParallelException it throws, ERROR_SUCCESS when it returns normally. Any other exception
// goes on to the test, which fails on it.
#pragma once

#include "port/ParallelException.h"

namespace tarvik::test {

template <class Call> DWORD ParallelExceptionCode(Call&& call) {
    try {
        call();
    } catch (const CParallelException& e) {
        return e.m_dwError;
    }
    return 0; // ERROR_SUCCESS
}

} // namespace tarvik::test
