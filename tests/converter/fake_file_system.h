// An in-memory current directory for the converter's stages, with switches
// that make each file operation fail the way a real disk can.
#pragma once

#include "file_system.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace converter_test {

class FakeFileSystem : public tarnwell::FileSystem {
public:
    std::map<std::string, std::string> files;

    std::set<std::string> unreadable;               // open fails, though the file exists
    std::map<std::string, std::size_t> shortFiles;  // reads end after this many bytes
    std::set<std::string> cannotCreateBeside;       // no temporary beside this target
    std::optional<std::size_t> diskSpace;           // bytes all temporaries together may hold
    std::set<std::string> closeFails;               // closing the temporary for this target fails
    std::set<std::string> renameFails;              // renaming over this target fails

    std::set<std::string> directories;  // listed, but neither readable nor writable as files
    std::set<std::string> streams;      // read as pipes, without a size

    bool listCurrentDirectory(std::vector<std::string> &names, tarnwell::FileError &) override
    {
        names.clear();
        for (const auto &entry : files)
            names.push_back(entry.first);
        names.insert(names.end(), directories.begin(), directories.end());
        return true;
    }

    // Each name is a file of its own: the fake knows no links.
    bool inspect(const std::string &path, bool, tarnwell::Entry &entry, tarnwell::FileError &) override
    {
        using tarnwell::EntryKind;
        const auto found = files.find(path);
        if (directories.contains(path))
            entry = {EntryKind::Other};
        else if (found == files.end())
            entry = {};
        else
            entry = {EntryKind::Regular, 1, static_cast<uint64_t>(std::distance(files.begin(), found)) + 1};
        return true;
    }

    std::unique_ptr<tarnwell::InputFile> openForReading(const std::string &path, tarnwell::FileError &error) override
    {
        if (directories.contains(path)) {
            error = {false, "Is a directory"};
            return nullptr;
        }
        const auto found = files.find(path);
        if (found == files.end()) {
            error = {true, "No such file or directory"};
            return nullptr;
        }
        if (unreadable.contains(path)) {
            error = {false, "Permission denied"};
            return nullptr;
        }
        const auto shortened = shortFiles.find(path);
        const std::size_t readable = shortened == shortFiles.end() ? found->second.size() : shortened->second;
        return std::make_unique<Input>(found->second, readable, streams.contains(path));
    }

    std::unique_ptr<tarnwell::OutputFile> createTemporaryBeside(const std::string &target, std::string &temporaryPath,
                                                                tarnwell::FileError &error) override
    {
        if (cannotCreateBeside.contains(target)) {
            error = {false, "Read-only file system"};
            return nullptr;
        }
        temporaryPath = target + ".tmp";
        files[temporaryPath].clear();
        return std::make_unique<Output>(*this, temporaryPath, closeFails.contains(target));
    }

    bool rename(const std::string &from, const std::string &to, tarnwell::FileError &error) override
    {
        if (renameFails.contains(to)) {
            error = {false, "Device or resource busy"};
            return false;
        }
        files[to] = std::move(files.at(from));
        files.erase(from);
        return true;
    }

    void remove(const std::string &path) override { files.erase(path); }

    // Names that are neither given nor written by the test: temporaries left behind.
    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> names;
        for (const auto &entry : files)
            if (entry.first.ends_with(".tmp"))
                names.push_back(entry.first);
        return names;
    }

private:
    class Input : public tarnwell::InputFile {
    public:
        Input(const std::string &content, std::size_t readable, bool stream)
            : content_(content), readable_(readable), stream_(stream)
        {
        }
        bool size(uint64_t &bytes, tarnwell::FileError &) override
        {
            bytes = stream_ ? tarnwell::kStreamSize : content_.size();
            return true;
        }
        // A stream hands out a few bytes at a time, as a pipe does.
        bool read(char *buffer, std::size_t count, std::size_t &got, tarnwell::FileError &) override
        {
            got = std::min(stream_ ? std::min<std::size_t>(count, 7) : count, readable_ - std::min(readable_, at_));
            std::memcpy(buffer, content_.data() + at_, got);
            at_ += got;
            return true;
        }

    private:
        const std::string &content_;
        std::size_t readable_;
        bool stream_;
        std::size_t at_ = 0;
    };

    class Output : public tarnwell::OutputFile {
    public:
        Output(FakeFileSystem &fs, std::string path, bool closeFails)
            : fs_(fs), path_(std::move(path)), closeFails_(closeFails)
        {
        }
        bool write(const char *data, std::size_t count, tarnwell::FileError &error) override
        {
            std::string &content = fs_.files.at(path_);
            if (fs_.diskSpace) {
                const std::size_t room = *fs_.diskSpace;
                const std::size_t taken = std::min(count, room);
                content.append(data, taken);
                *fs_.diskSpace -= taken;
                if (taken < count) {
                    error = {false, "No space left on device"};
                    return false;
                }
                return true;
            }
            content.append(data, count);
            return true;
        }
        bool close(tarnwell::FileError &error) override
        {
            if (closeFails_)
                error = {false, "Input/output error"};
            return !closeFails_;
        }

    private:
        FakeFileSystem &fs_;
        std::string path_;
        bool closeFails_;
    };
};

}  // namespace converter_test
