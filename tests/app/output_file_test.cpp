// The output writer: all or nothing, never over an input, through links to
// the file they lead to, and a pipe whose reader has gone is a failed write.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/files/input_file.h"
#include "app/files/output_file.h"
#include "app/files/same_file.h"
#include "testing/temp_dir.h"
#include "tests/app/run_unprivileged.h"
#include "tests/support/stopping_reader.h"

namespace {

namespace fs = std::filesystem;

std::span<const unsigned char> bytesOf(const std::string& text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// Creates, writes and commits: true when the bytes are in place.
bool writeWhole(const std::string& name, const std::string& bytes, FileAccess access = FileAccess::Shared) {
    std::optional<OutputFile> file = OutputFile::create(name, access);
    if (!file) return false;
    file->write(bytesOf(bytes));
    return file->commit();
}

mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The names in a folder and below it.
std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(entry.path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OutputFile, ReplacesTheFileWithTheRequestedAccess) {
    TempDir dir;
    const std::string secret = dir.write("secret.bin", "old and longer content");
    ::chmod(secret.c_str(), 0644);
    ASSERT_TRUE(writeWhole(secret, "new", FileAccess::OwnerOnly));
    EXPECT_EQ(TempDir::read(secret), "new");
    EXPECT_EQ(modeOf(secret), 0600u);

    const std::string shared = dir.file("shared.bin");
    ASSERT_TRUE(writeWhole(shared, "x\r\n"));
    EXPECT_EQ(TempDir::read(shared), "x\r\n");
    EXPECT_EQ(modeOf(shared), 0666u & ~currentUmask());

    // A file it replaces keeps its mode, as a file truncated in place would.
    ::chmod(shared.c_str(), 0750);
    ASSERT_TRUE(writeWhole(shared, "y"));
    EXPECT_EQ(modeOf(shared), 0750u);
    EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"secret.bin", "shared.bin"}));
}

TEST(OutputFile, WritesInPiecesAndABareNameGoesToTheWorkingDirectory) {
    TempDir dir;
    WorkingDirectory in(dir.path());
    std::optional<OutputFile> file = OutputFile::create("bare.bin");
    ASSERT_TRUE(file);
    file->write(bytesOf("one "));
    file->write(bytesOf(""));
    file->write(bytesOf("two"));
    EXPECT_FALSE(fs::exists("bare.bin"));  // nothing in place before the commit
    ASSERT_TRUE(file->commit());
    EXPECT_EQ(TempDir::read("bare.bin"), "one two");
}

// A failure, a refusal or a cancel drops the output: the previous file stays
// whole and no temporary file is left.
TEST(OutputFile, ADroppedOrFailedOutputLeavesThePreviousFile) {
    TempDir dir;
    const std::string target = dir.write("out.bin", "previous");
    {
        std::optional<OutputFile> dropped = OutputFile::create(target);
        ASSERT_TRUE(dropped);
        dropped->write(bytesOf("half of the n"));
    }
    EXPECT_EQ(TempDir::read(target), "previous");
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"out.bin"});

    std::optional<OutputFile> full = OutputFile::create("/dev/full");
    ASSERT_TRUE(full);
    full->write(bytesOf("bytes"));
    EXPECT_TRUE(full->failed());
    EXPECT_FALSE(full->commit());
}

TEST(OutputFile, TargetsThatCannotBeWrittenAreRefusedAndLeaveNothing) {
    TempDir dir;
    fs::create_directories(dir.path() / "folder" / "inner");
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    fs::create_symlink("loop", dir.path() / "loop");
    const std::string targets[] = {
        dir.file("missing/key.bin"),  // a folder that does not exist
        dir.file("folder"),           // a folder where the file should be
        dir.file("folder/"),          // no file name at all
        dir.file("fifo"),             // a FIFO that nobody reads: refused at once
        dir.file("loop"),             // a link to itself
        "",
    };
    for (const std::string& target : targets) EXPECT_FALSE(OutputFile::create(target)) << target;
    EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"fifo", "folder", "folder/inner", "loop"}));
}

// An existing file the user may not write is refused like a failed create,
// also though its folder would let it be replaced.
TEST(OutputFile, AReadOnlyFileIsNotReplaced) {
    TempDir dir;
    const std::string target = dir.write("key.bin", "old key");
    ::chmod(target.c_str(), 0444);
    ::chmod(dir.path().c_str(), 0777);
    EXPECT_TRUE(runUnprivileged([&] { return !OutputFile::create(target) && TempDir::read(target) == "old key"; }));
    EXPECT_EQ(TempDir::read(target), "old key");
}

// A 255-byte name, the longest a file can have, still gets a temporary file.
TEST(OutputFile, TheLongestFileNameCanBeWritten) {
    TempDir dir;
    const std::string name = dir.file(std::string(255, 'k'));
    ASSERT_TRUE(writeWhole(name, "key"));
    EXPECT_EQ(TempDir::read(name), "key");
}

TEST(OutputFile, ALinkIsFollowedToTheFileItLeadsTo) {
    TempDir dir;
    WorkingDirectory in(dir.path());
    fs::create_directory("sub");
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> links;  // link, what it names
        const char* written;  // the name written
        const char* file;     // the file that must get the bytes
    };
    const Case cases[] = {
        {"a link to an existing file", {{"link", "file"}}, "link", "file"},
        {"a link to a name that does not exist yet", {{"link", "new"}}, "link", "new"},
        {"a chain of links into another folder", {{"link", "second"}, {"second", "sub/file"}}, "link", "sub/file"},
        {"a relative link in a folder", {{"sub/link", "file"}}, "sub/link", "sub/file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("sub");
        fs::create_directory("sub");
        for (const char* name : {"file", "new", "link", "second"}) fs::remove(name);
        { std::ofstream("file") << "old"; }
        { std::ofstream("sub/file") << "old"; }
        for (auto [link, target] : c.links) fs::create_symlink(target, link);

        ASSERT_TRUE(writeWhole(c.written, "new bytes"));
        EXPECT_EQ(TempDir::read(c.file), "new bytes");
        for (auto [link, target] : c.links) EXPECT_TRUE(fs::is_symlink(link)) << link << " stays a link";
    }
}

// A file with a second name is replaced like any other, never rewritten in
// place (a write that stopped half-way once left neither its old nor its new
// bytes): the other name keeps the old bytes.
TEST(OutputFile, AHardLinkedFileIsReplacedAndItsOtherNameKeepsTheOldBytes) {
    TempDir dir;
    const std::string target = dir.write("key.bin", "old and longer content");
    fs::create_hard_link(target, dir.file("other.bin"));
    ::chmod(target.c_str(), 0644);
    ASSERT_TRUE(writeWhole(target, "new", FileAccess::OwnerOnly));
    EXPECT_EQ(TempDir::read(target), "new");
    EXPECT_EQ(TempDir::read(dir.file("other.bin")), "old and longer content");
    EXPECT_EQ(fs::hard_link_count(target), 1u);
    EXPECT_EQ(modeOf(target), 0600u);  // a secret's file loses any other access
    EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"key.bin", "other.bin"}));
}

// Outputs are compared with the opened inputs by device and inode, and with
// each other by their folder and name too, whatever names lead there; names
// not yet opened compare the same way.
TEST(OutputFile, LandsOnTheOpenedFilesWhateverNameLeadsThere) {
    TempDir dir;
    WorkingDirectory in(dir.path());
    std::ofstream("a") << "a";
    std::ofstream("b") << "b";
    fs::create_directory("sub");
    fs::create_hard_link("a", "hard");
    fs::create_symlink("a", "soft");
    fs::create_symlink("new", "to-new");
    fs::create_symlink("sub/../new", "to-new-too");
    std::optional<InputFile> a = InputFile::open("a");
    ASSERT_TRUE(a);
    struct Case {
        const char* output;
        bool landsOnA;
    };
    const Case inputCases[] = {
        {"a", true}, {"./a", true}, {"sub/../a", true}, {"hard", true}, {"soft", true}, {"b", false}, {"new", false},
    };
    for (const Case& c : inputCases) {
        std::optional<OutputFile> output = OutputFile::create(c.output);
        ASSERT_TRUE(output) << c.output;
        EXPECT_EQ(output->landsOn(a->identity()), c.landsOnA) << c.output;
        EXPECT_EQ(namesSameFile("a", c.output), c.landsOnA) << c.output;
    }
    struct Pair {
        const char* first;
        const char* second;
        bool shared;
    };
    const Pair pairs[] = {
        {"new", "./new", true},     {"new", "sub/../new", true}, {"new", "to-new", true}, {"to-new", "to-new-too", true},
        {"a", "hard", true},        {"a", "soft", true},         {"new", "other", false}, {"sub/new", "new", false},
        {"a", "b", false},
    };
    for (const Pair& p : pairs) {
        std::optional<OutputFile> first = OutputFile::create(p.first);
        std::optional<OutputFile> second = OutputFile::create(p.second);
        ASSERT_TRUE(first && second) << p.first << " / " << p.second;
        EXPECT_EQ(first->sharesTargetWith(*second), p.shared) << p.first << " / " << p.second;
        EXPECT_EQ(second->sharesTargetWith(*first), p.shared) << p.second << " / " << p.first;
        EXPECT_EQ(namesSameFile(p.first, p.second), p.shared) << p.first << " / " << p.second;
    }
    EXPECT_FALSE(namesSameFile("", ""));  // an empty name names no file
    EXPECT_FALSE(namesSameFile("a", ""));
}

// The same folder mounted a second time: names that differ as paths lead to
// the same file. Needs a private mount namespace (root and unshare).
TEST(OutputFile, ABindMountedFolderLeadsToTheSameFile) {
    TempDir dir;
    fs::create_directory(dir.path() / "real");
    fs::create_directory(dir.path() / "mounted");
    std::ofstream(dir.file("real/a.enc")) << "cipher";
    const pid_t child = ::fork();
    if (child == 0) {
        // The mount lives and dies with this child's namespace.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(dir.file("real").c_str(), dir.file("mounted").c_str(), nullptr, MS_BIND, nullptr) != 0)
            ::_exit(77);
        std::optional<InputFile> input = InputFile::open(dir.file("real/a.enc"));
        std::optional<OutputFile> overInput = OutputFile::create(dir.file("mounted/a.enc"));
        std::optional<OutputFile> first = OutputFile::create(dir.file("real/new"));
        std::optional<OutputFile> second = OutputFile::create(dir.file("mounted/new"));
        const bool seen = input && overInput && first && second && overInput->landsOn(input->identity()) &&
                          first->sharesTargetWith(*second);
        ::_exit(seen ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount namespace here (needs root and unshare)";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The check-then-write window: whatever the name turns into between the
// check and the commit, the commit replaces that name and truncates no file.
TEST(OutputFile, ANameSwappedForALinkBeforeTheCommitTruncatesNothing) {
    TempDir dir;
    WorkingDirectory in(dir.path());
    std::ofstream("plane.txt") << "plain text";
    std::optional<OutputFile> output = OutputFile::create("decrypt.txt");
    ASSERT_TRUE(output);
    fs::create_symlink("plane.txt", "decrypt.txt");
    output->write(bytesOf("decrypted"));
    ASSERT_TRUE(output->commit());
    EXPECT_EQ(TempDir::read("plane.txt"), "plain text");
    EXPECT_EQ(TempDir::read("decrypt.txt"), "decrypted");
}

// A FIFO read by a reader that stops after ten bytes, like `head -c 10`.
TEST(OutputFile, APipeWhoseReaderStopsIsAFailedWriteNotTheEndOfTheProgram) {
    ignoreBrokenPipeSignal();
    TempDir dir;
    const std::string fifo = dir.file("encrypt.enc");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::optional<OutputFile> output = OutputFile::create(fifo);
    ASSERT_TRUE(output);
    std::thread head = readTenBytesThenClose(reader);
    // More than a pipe holds: the write must meet the closed reader.
    output->write(bytesOf(std::string(1 << 20, 'c')));
    head.join();
    EXPECT_TRUE(output->failed());
    EXPECT_FALSE(output->commit());
    EXPECT_TRUE(fs::is_fifo(fifo));
}

}  // namespace
