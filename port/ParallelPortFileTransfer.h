// One file's name, length and contents sent between two PCs over a nibble cable, on a port
// that is already open.
//
// The stream: a 260-byte name field (the sender's file name without directory, zero
// padded, always zero terminated), the length as 4 bytes least significant first, then the
// contents. There is no checksum or end marker; the byte handshake is the only pacing.
#pragma once

#include "port/ParallelPort.h"

#include <string>

class CParallelPortFileTransfer {
public:
    static constexpr DWORD kNameFieldSize = 260;
    static constexpr DWORD kHeaderSize = kNameFieldSize + 4;
    static constexpr DWORD kChunkSize = 4096;

    // Puts the port at the idle level and waits for the other side to show its own; throws
    // CParallelException (1460) when it does not within the port's time-out. An ECP port is
    // switched to its standard mode first, and left there. A port that is not open (or no
    // port) throws CParallelException (6, the invalid handle) before anything is touched.
    explicit CParallelPortFileTransfer(CParallelPort* pPort);
    ~CParallelPortFileTransfer();
    CParallelPortFileTransfer(const CParallelPortFileTransfer&) = delete;
    CParallelPortFileTransfer& operator=(const CParallelPortFileTransfer&) = delete;

    // Both throw CParallelException on any failure. SendFile sends regular files only.
    // ReceiveFile keeps the bytes in a temporary file beside the destination and puts it in
    // place only once all of them are in; a receive that fails leaves the destination as
    // it was. A device or FIFO destination is written directly.
    void SendFile(const std::string& sLocalFile);
    void ReceiveFile(const std::string& sLocalFile);
    // The length of the file that the last SendFile or ReceiveFile moved completely, 0
    // after one that failed.
    DWORD GetLastLength() const { return m_dwLastLength; }

    // The name field the sender puts in front of a file: the last component of the path
    // (after the last '/'), cut to 259 bytes, zero padded to 260.
    static void MakeNameField(const std::string& sPath, BYTE (&field)[kNameFieldSize]);

protected:
    CParallelPort* m_pPort; // not owned; NULL until the set-up has succeeded
    DWORD m_dwLastLength = 0;
};
