// The files of a folder whose names are not UTF-8, listed with their bytes.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/files/files_not_utf8.h"
#include "testing/temp_dir.h"

namespace {

std::vector<std::string> namesOf(const std::vector<FileNotUtf8>& files) {
    std::vector<std::string> names;
    for (const FileNotUtf8& file : files) names.push_back(file.name);
    return names;
}

// Folders (a link to one too), broken links and names that are UTF-8 (also
// ones holding U+FFFD itself) are left out; a link to a file counts as a file.
TEST(FilesNotUtf8, AreTheFilesWhoseNamesDoNotDecodeWithTheirBytesSizesAndDates) {
    TempDir dir;
    dir.write("plain.txt", "p");
    dir.write("caf\xEF\xBF\xBD.txt", "u");
    const std::string cafe = dir.write("caf\xE9.txt", "twelve bytes");
    dir.write("\xFF\xFE", "");
    std::filesystem::create_directories(dir.path() / "folder\xE9");
    std::filesystem::create_directory_symlink(dir.path() / "folder\xE9", dir.path() / "to folder\xE9");
    std::filesystem::create_symlink(cafe, dir.path() / "to file\xE9");
    std::filesystem::create_symlink(dir.path() / "gone", dir.path() / "broken\xE9");

    const std::vector<FileNotUtf8> files = filesNotUtf8(dir.path().string());
    EXPECT_EQ(namesOf(files), (std::vector<std::string>{"caf\xE9.txt", "to file\xE9", "\xFF\xFE"}));
    struct stat status {};
    ASSERT_EQ(stat(cafe.c_str(), &status), 0);
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files[0], (FileNotUtf8{"caf\xE9.txt", 12, status.st_mtime}));
    EXPECT_EQ(files[1].size, 12u);
    EXPECT_EQ(filesNotUtf8(dir.path().string() + "/"), files);

    EXPECT_TRUE(filesNotUtf8(dir.file("missing")).empty());
}

}  // namespace
