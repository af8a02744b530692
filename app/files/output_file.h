#pragma once
// An output file that replaces its target only when all of it was written.
// The bytes go to a new temporary file beside the target (owner-only while it
// is written, so a decryption's plaintext is never readable by others);
// commit() flushes it to the disk, gives it its final mode and renames it over
// the target, always: a file with other names (hard links) is replaced like
// any other, and those names keep the previous bytes. An output that is
// dropped without commit (a failure, a refusal, a cancel) or cut by an
// interrupt (app/files/interrupt_cleanup.h) removes its temporary file and
// leaves the previous file of that name as it was. No file is ever truncated:
// an input can lose no byte to an output, whatever names lead to it. A FIFO or
// a device is the one output written directly.

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "app/files/file_descriptor.h"
#include "app/files/target_name.h"

enum class FileAccess {
    Shared,     // at commit: 0666 less the umask, or the mode of the file it replaces
    OwnerOnly,  // 0600 at most: for secrets
};

class OutputFile {
public:
    // Prepares to write `name` (relative names against the working directory).
    // A symbolic link is followed to the file it leads to, which is the one
    // replaced. Nothing when the target cannot be written: a missing folder, a
    // folder, a file the user may not write, a FIFO that nobody reads (never
    // waits for a reader), or no temporary file can be made beside it.
    static std::optional<OutputFile> create(const std::string& name, FileAccess access = FileAccess::Shared);
    // The same with a temporary file of a given name in the target's folder
    // (a key pair's, which a later save looks for); nothing when a file of
    // that name exists already.
    static std::optional<OutputFile> createWithTemporary(const std::string& name, FileAccess access,
                                                         const std::string& temporaryName);

    OutputFile(OutputFile&& other) noexcept { *this = std::move(other); }
    OutputFile& operator=(OutputFile&& other) noexcept;
    ~OutputFile();  // removes the temporary file unless committed

    // Whether writing this output would replace or change `file`: the target
    // exists and is that file (device and inode of the opened files).
    bool landsOn(const FileIdentity& file) const;
    // Whether two outputs would end in the same file: the same name in the
    // same folder (also through links or bind mounts), or the same existing file.
    bool sharesTargetWith(const OutputFile& other) const;

    // Appends bytes. After a failed write the output is failed, later writes
    // are skipped and commit() fails.
    void write(std::span<const unsigned char> bytes);
    bool failed() const { return m_failed; }
    // Flushes everything written to the disk; false when anything failed.
    // commit() does it too; called first for several outputs, it lets them be
    // renamed one right after the other.
    bool flush();
    // Puts the written bytes in place of the target: true only when all of
    // them are on the disk under the target's name.
    bool commit();

    // Leaves the temporary file where it is, complete, for a later save to
    // find (see app/files/key_pair_save.h); the output is then done with.
    void keepTemporary();

    // The target's name in its folder, and the temporary file's (empty when
    // there is none): what the tests look for.
    const std::string& targetLeaf() const { return m_name.leaf; }
    const std::string& temporaryLeaf() const { return m_tempName; }

private:
    OutputFile() = default;
    bool openTarget(const std::string& name);
    bool makeTemporaryFile(const std::string& fixedName);
    bool giveFinalMode();
    bool renameIntoPlace();
    void dropTemporary();
    void startWriteback();

    // What the target was when the output was prepared: its identity, and
    // the owner and mode the new file takes over.
    struct Replaced {
        FileIdentity identity;
        uid_t owner = 0;
        gid_t group = 0;
        mode_t mode = 0;
    };

    TargetName m_name;
    std::optional<Replaced> m_existing;  // the file the name leads to now
    FileDescriptor m_target;             // a FIFO or device, written directly
    FileDescriptor m_temp;               // where the bytes go, unless in place
    std::string m_tempName;
    int m_tracked = -1;  // the temporary's slot in the interrupt cleanup
    FileAccess m_access = FileAccess::Shared;
    bool m_inPlace = false;
    off_t m_written = 0;           // bytes written so far
    off_t m_writebackStarted = 0;  // bytes the disk was asked to write
    bool m_failed = false;
    bool m_flushed = false;
    bool m_committed = false;
};

// Lets a write to a pipe whose reader has gone fail with EPIPE instead of
// ending the process with SIGPIPE. Called once at program start.
void ignoreBrokenPipeSignal();
