#pragma once
// Where writing to a name lands: the links at the end of the name followed
// (also to a name that does not exist yet), the folder opened and identified,
// so that two names are compared as the folder and name they reach.

#include <optional>
#include <string>

#include "app/files/file_descriptor.h"

struct TargetName {
    FileDescriptor folder;  // opened with O_PATH: names are then resolved in it
    FileIdentity folderIdentity;
    std::string leaf;  // the file's name in that folder

    // Whether both names are one place: the same name in the same folder, also
    // through links or a second mount of the folder.
    bool samePlaceAs(const TargetName& other) const {
        return folderIdentity == other.folderIdentity && leaf == other.leaf;
    }
    // The file at that place now, not following a link there; nothing when
    // there is none.
    std::optional<FileIdentity> existingFile() const;
};

// Nothing when the name has no file name part ("", "dir/", "."), its folder
// cannot be opened, or its links loop.
std::optional<TargetName> resolveTargetName(const std::string& name);
