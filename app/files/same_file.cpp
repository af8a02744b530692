/*
 * Compares two names first by the place they resolve to, then by the existing file each reaches.
 */
#include "app/files/same_file.h"

#include "app/files/target_name.h"

bool namesSameFile(const std::string& first, const std::string& second) {
    const std::optional<TargetName> a = resolveTargetName(first);
    const std::optional<TargetName> b = resolveTargetName(second);
    if (!a || !b) return false;
    if (a->samePlaceAs(*b)) return true;
    const std::optional<FileIdentity> fileA = a->existingFile();
    // Two missing files are not one file, hence the check on fileA before comparing.
    return fileA && fileA == b->existingFile();
}
