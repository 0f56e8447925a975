// Files: open for reading, create for writing, length, read, write, close in the
// destructor. Failures throw CFileException (and set the last error).
#pragma once

#include "base/WinTypes.h"
#include "platform/Exception.h"
#include "platform/FileIdentity.h"

#include <cstdint>
#include <string>

class CFileException : public CException {
public:
    enum Cause {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
        notRegularFile, // a FIFO, a device or a socket where a file's data were expected
    };

    explicit CFileException(int cause = none, long lOsError = -1, std::string fileName = {});

    // The file-error text for the cause, with the file's path in place of %1.
    BOOL GetErrorMessage(char* lpszError, UINT nMaxError,
                         UINT* pnHelpContext = nullptr) const override;
    std::string GetErrorMessage() const;
    const char* ClassName() const override { return "CFileException"; }
    void Dump(std::ostream& dc) const override;

    // The cause that an errno value stands for.
    static int OsErrorToException(int error);

    int m_cause;
    long m_lOsError;
    std::string m_strFileName;
};

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeCreate = 0x1000,
    };

    CFile() = default;
    // Opens the file; throws CFileException when it cannot.
    CFile(const std::string& path, UINT nOpenFlags);
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens the file; FALSE (and the cause in *pError) when it cannot. Nothing blocks: a
    // FIFO without a writer or a device is opened without waiting, and a file opened for
    // reading must be a regular file. A file created for writing is emptied only once the
    // sharing lock is held.
    BOOL Open(const std::string& path, UINT nOpenFlags, CFileException* pError = nullptr);
    BOOL IsOpen() const { return m_fd >= 0; }
    std::uint64_t GetLength() const;
    // The identity of the file this object has open (also when its name has been given to
    // another file since); throws like GetLength when it cannot be looked at.
    platform::FileIdentity GetIdentity() const;
    // Reads up to nCount bytes; returns how many were read (0 at the end).
    UINT Read(void* lpBuf, UINT nCount);
    void Write(const void* lpBuf, UINT nCount);
    void Close();
    const std::string& GetFilePath() const { return m_strFileName; }

    static void Remove(const std::string& path);

private:
    [[noreturn]] void ThrowOsError(int error) const;

    int m_fd = -1;
    std::string m_strFileName;
};
