// The one way Tarvik replaces a file: the new contents go to a temporary file of a unique
// name in the target's folder, which is synced and then renamed over the target, and the
// folder is synced so the rename itself survives a crash. Readers (and a crash) see the
// old file or the new one, never a mixture. On any failure the temporary file is removed
// and the old file is left as it was.
//
// A target that is a symbolic link is written through: the file it points at is replaced
// and the link stays. A replaced file keeps its mode, owner and group.
//
// The temporary file is created with O_CREAT | O_EXCL | O_NOFOLLOW, so that nothing
// planted at its name (a link to some other file, in a folder others can write to) is ever
// opened, and with mode 0600, or the mode of the file it replaces. While it exists it is
// registered with TemporaryFiles, so an interrupted program can remove it.
//
// A file the program keeps for itself (the profile, the simulated chip) starts private; a
// file the user asked for (an image read from the chip) starts as any new file of theirs
// does, 0666 less the umask.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The mode of a file that does not exist yet; a replaced file keeps its own.
enum class NewFile { Private, Shared };

class AtomicFile {
public:
    AtomicFile() = default;
    // Removes the temporary file unless it was committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file beside target; false with Error() set when it cannot.
    bool Create(const std::string& target, NewFile newFile = NewFile::Private);
    bool Write(const void* data, std::size_t size);
    // Syncs, closes and renames the file over the target, then syncs the folder; false with
    // Error() set (and the temporary file gone) when a step fails.
    bool Commit();
    // Removes the temporary file; the target stays as it was.
    void Discard();

    bool IsOpen() const { return m_fd >= 0; }
    // The errno value of the last failure, 0 when there was none.
    int Error() const { return m_error; }
    const std::string& Target() const { return m_target; }
    const std::string& TemporaryPath() const { return m_temporary; }

private:
    bool Fail(int error);

    std::string m_target;
    std::string m_file; // the target with its links followed: the file that is replaced
    std::string m_temporary;
    int m_fd = -1;
    int m_slot = -1;
    int m_error = 0;
};

// Replaces target with content through an AtomicFile; 0, or the errno value of the failure.
int WriteFileAtomically(const std::string& target, std::string_view content,
                        NewFile newFile = NewFile::Private);

// The same, for callers that report the reason: an empty string on success, otherwise
// the system's text for the failure.
std::string ReplaceFileAtomically(const std::string& target, std::string_view content);

// Removes the temporary files of target's (".NAME.XXXXXXXXXX.tmp" beside it) that a
// program killed during a write left behind: only regular files of ours that no program
// holds open for writing. Returns how many were removed.
int RemoveStaleTemporaryFiles(const std::string& target);

// The random part of temporary names comes from here; tests replace it to know the names
// in advance. An empty source goes back to the random one.
using TemporaryNameSource = std::function<std::string()>;
void SetTemporaryNameSource(TemporaryNameSource source);

} // namespace platform
