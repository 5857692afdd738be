/*
 * Replays a log of file operations on a folder held in memory and builds from it the contents a
 * power cut could leave. Files are known by number, and names and descriptors only point to
 * numbers, so a rename or unlink never touches bytes. Bytes and names each exist twice, as they
 * are now and as last synced; Apply moves the first on and copies it to the second at a sync.
 * Records must be applied in log order, while Build changes nothing in the model and can be called
 * between any two of them.
 */
#include "tests/db/fileeng/powerloss/power_cut.h"

#include <fcntl.h>
#include <linux/fs.h>

#include <algorithm>

namespace powerloss {

const char* NameOf(ImageKind kind) {
    switch (kind) {
    case ImageKind::kDropped:
        return "later writes dropped";
    case ImageKind::kTorn:
        return "in order, last write torn";
    case ImageKind::kReordered:
        return "later pages reordered";
    }
    return "?";
}

DiskModel::DiskModel(const FolderImage& start) {
    for (const auto& [name, bytes] : start) {
        files_.push_back({bytes, bytes, {}});
        names_[name] = static_cast<int>(files_.size() - 1);
    }
    durableNames_ = names_;
}

// Gives a file number, -1 for the folder itself or -2 for a descriptor or name that is not known.
// A descriptor takes precedence over the name. Callers that change bytes act only on 0 and up.
int DiskModel::FileOf(const LogRecord& record) const {
    if (record.fd >= 0) {
        auto it = descriptors_.find(record.fd);
        return it == descriptors_.end() ? -2 : it->second;
    }
    auto it = names_.find(record.name);
    return it == names_.end() ? -2 : it->second;
}

// Works on the map it is given, so that one change can be applied to the current names and later
// again to a copy of the durable ones.
void DiskModel::ApplyNames(std::map<std::string, int>& names, const NameChange& change) {
    switch (change.kind) {
    case Recorded::kOpen:
        names[change.to] = change.file;
        break;
    case Recorded::kRename:
    case Recorded::kLink: {
        auto it = names.find(change.from);
        if (it == names.end())
            break;
        // The number is taken before the erase, which invalidates the iterator. Erasing before
        // setting the new name also lets a rename of a name onto itself keep it.
        const int file = it->second;
        if (change.kind == Recorded::kRename)
            names.erase(it);
        names[change.to] = file;
        break;
    }
    case Recorded::kUnlink:
        names.erase(change.from);
        break;
    default:
        break;
    }
}

void DiskModel::Write(int file, int64_t offset, const std::string& data) {
    File& f = files_[static_cast<size_t>(file)];
    const int64_t size = static_cast<int64_t>(data.size());
    // Must come before the bytes change, as Torn needs the old length and content. The saved bytes
    // stop at the old end: 400 bytes written at 800 into a file of 1000 save 200.
    last_ = {file, offset, size, {}, static_cast<int64_t>(f.now.size())};
    if (offset < static_cast<int64_t>(f.now.size()))
        last_.before = f.now.substr(static_cast<size_t>(offset), static_cast<size_t>(size));
    if (static_cast<int64_t>(f.now.size()) < offset + size)
        f.now.resize(static_cast<size_t>(offset + size), '\0');
    f.now.replace(static_cast<size_t>(offset), data.size(), data);
    // Data is not empty here, as Apply skips empty writes, so offset + size - 1 is the last byte
    // written: 200 bytes at 4000 mark pages 0 and 1.
    for (int64_t page = offset / kPage; page <= (offset + size - 1) / kPage; ++page)
        f.pages.insert(page);
}

void DiskModel::Truncate(int file, int64_t length) {
    File& f = files_[static_cast<size_t>(file)];
    f.now.resize(static_cast<size_t>(length), '\0');
    // The saved bytes and old length no longer fit the file, so Torn must not use them.
    if (last_.file == file)
        last_.file = -1;
}

void DiskModel::MakeDurable(int file) {
    File& f = files_[static_cast<size_t>(file)];
    f.durable = f.now;
    f.pages.clear();
    if (last_.file == file)
        last_.file = -1;
}

void DiskModel::MakeNamesDurable() {
    durableNames_ = names_;
    pendingNames_.clear();
}

void DiskModel::Apply(const LogRecord& record) {
    if (!record.Succeeded())
        return;
    switch (record.kind) {
    case Recorded::kOpen: {
        if (record.name.empty()) {
            descriptors_[record.fd] = -1;
            break;
        }
        auto it = names_.find(record.name);
        int file;
        if (it != names_.end()) {
            file = it->second;
            if ((record.flags & O_TRUNC) && (record.flags & O_ACCMODE) != O_RDONLY)
                Truncate(file, 0);
        } else {
            // An open that succeeded on an unknown name has created the file. Its durable bytes
            // start empty and its name is only pending, so syncing the file alone does not make it
            // appear among the durable names.
            files_.push_back({});
            file = static_cast<int>(files_.size() - 1);
            pendingNames_.push_back({Recorded::kOpen, {}, record.name, file});
            ApplyNames(names_, pendingNames_.back());
        }
        descriptors_[record.fd] = file;
        break;
    }
    case Recorded::kWrite: {
        const int file = FileOf(record);
        if (file >= 0 && !record.data.empty())
            Write(file, record.offset, record.data);
        break;
    }
    case Recorded::kTruncate: {
        const int file = FileOf(record);
        if (file >= 0)
            Truncate(file, record.offset);
        break;
    }
    case Recorded::kRename:
        if ((record.flags & RENAME_EXCHANGE) && names_.count(record.name) && names_.count(record.to)) {
            // An exchange is two changes the disk takes together: recorded
            // as renames through a name no one else uses.
            const std::string aside = "\x01" + record.to;
            // With a on file 1 and b on file 2, exchanging a and b moves 2 aside, puts 1 under b
            // and then 2 under a.
            for (const NameChange& change : {NameChange{Recorded::kRename, record.to, aside, 0},
                                             NameChange{Recorded::kRename, record.name, record.to, 0},
                                             NameChange{Recorded::kRename, aside, record.name, 0}}) {
                pendingNames_.push_back(change);
                ApplyNames(names_, change);
            }
            break;
        }
        [[fallthrough]];
    case Recorded::kLink:
    case Recorded::kUnlink:
        pendingNames_.push_back({record.kind, record.name, record.to, 0});
        ApplyNames(names_, pendingNames_.back());
        break;
    case Recorded::kFsync:
    case Recorded::kFdatasync: {
        const int file = FileOf(record);
        if (file == -1)
            MakeNamesDurable();
        else if (file >= 0)
            MakeDurable(file);
        break;
    }
    case Recorded::kSyncFs:
        for (size_t i = 0; i < files_.size(); ++i)
            MakeDurable(static_cast<int>(i));
        MakeNamesDurable();
        break;
    case Recorded::kClose:
        descriptors_.erase(record.fd);
        break;
    default:
        break;
    }
}

std::string DiskModel::Torn(std::mt19937& random) const {
    // Kept up to one of the sector boundaries inside the write, or none of
    // it when none lies inside.
    const File& f = files_[static_cast<size_t>(last_.file)];
    const int64_t end = last_.offset + last_.size;
    // Counts the boundaries strictly inside the write: 1500 bytes at offset 3 end at 1503, so
    // first is 1, boundaries is 2 and keep is 512 or 1024. Four bytes at 0 have none, and keep is
    // the offset.
    const int64_t first = last_.offset / kSector + 1, boundaries = (end - 1) / kSector - first + 1;
    const int64_t keep =
        boundaries > 0 ? (first + std::uniform_int_distribution<int64_t>(0, boundaries - 1)(random)) * kSector
                       : last_.offset;
    std::string bytes = f.now;
    const int64_t restoredEnd = std::min<int64_t>(end, last_.lengthBefore);
    if (keep < restoredEnd)
        bytes.replace(static_cast<size_t>(keep), static_cast<size_t>(restoredEnd - keep),
                      last_.before.substr(static_cast<size_t>(keep - last_.offset)));
    // Growth past the kept part is taken back, but never below the old length. For 1500 bytes
    // written at 0 into a file of 1000 with keep 512, bytes 512 to 999 are restored above and the
    // length returns to 1000.
    if (end > last_.lengthBefore && static_cast<int64_t>(bytes.size()) == end)
        bytes.resize(static_cast<size_t>(std::max(keep, last_.lengthBefore)));
    return bytes;
}

std::string DiskModel::Reordered(const File& f, std::mt19937& random) const {
    std::bernoulli_distribution coin(0.5);
    // The length is drawn apart from the pages, so a file may have grown without its new page;
    // that stretch then reads as zeros.
    const size_t length = coin(random) ? f.now.size() : f.durable.size();
    std::string bytes = f.durable;
    bytes.resize(length, '\0');
    for (int64_t page : f.pages) {
        if (!coin(random))
            continue;
        const size_t from = static_cast<size_t>(page * kPage);
        // The current bytes may end before the drawn length when the file was truncated after the
        // write; the rest of the page is then zeros.
        for (size_t at = from; at < from + kPage && at < length; ++at)
            bytes[at] = at < f.now.size() ? f.now[at] : '\0';
    }
    return bytes;
}

FolderImage DiskModel::Build(ImageKind kind, std::mt19937& random) const {
    std::map<std::string, int> names = durableNames_;
    if (kind == ImageKind::kTorn) {
        names = names_;
    } else if (kind == ImageKind::kReordered) {
        // Keeps a first part of the pending changes, from none to all, never a later one without
        // those before it.
        const size_t kept = std::uniform_int_distribution<size_t>(0, pendingNames_.size())(random);
        for (size_t i = 0; i < kept; ++i)
            ApplyNames(names, pendingNames_[i]);
    }
    FolderImage image;
    for (const auto& [name, file] : names) {
        const File& f = files_[static_cast<size_t>(file)];
        switch (kind) {
        case ImageKind::kDropped:
            image[name] = f.durable;
            break;
        case ImageKind::kTorn:
            // Only the file of the last unsynced write is torn. If a sync or truncate has cleared
            // last_, its -1 matches no file and all come out as they are now.
            image[name] = file == last_.file ? Torn(random) : f.now;
            break;
        case ImageKind::kReordered:
            image[name] = Reordered(f, random);
            break;
        }
    }
    return image;
}

} // namespace powerloss
