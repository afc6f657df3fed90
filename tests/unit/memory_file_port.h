/*
 * Stands in for the disk behind the FilePort interface. Opening or creating a path hands out a
 * File that works directly on the byte vector in the map, so a test sees written bytes at once.
 * Each File refers back to its port for the limits and counters, so the port must outlive it, and
 * the path's map entry must stay while the File is open.
 */
#pragma once
// An in-memory file port: files are byte vectors by path. A test can make
// opening, creating or deleting fail, deliver reads in small pieces, or cut writes
// short as a full disk would.

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/file_port.h"

namespace suite::test {

class MemoryFilePort : public FilePort {
public:
    std::map<std::string, std::vector<unsigned char>> files;
    std::set<std::string> unreadable;
    std::set<std::string> uncreatable;
    std::set<std::string> undeletable;
    std::size_t maxReadPiece = 0;      // 0: reads deliver all they can
    std::size_t writeLimit = SIZE_MAX; // bytes a created file takes before the disk is "full"
    // Goes up when a File is constructed and down when it is destroyed, so 0 means that all of
    // them were released.
    int openFiles = 0;
    int readBacks = 0;

    std::unique_ptr<PortFile> OpenForReading(const std::string& path) override {
        auto it = files.find(path);
        if (it == files.end() || unreadable.count(path)) return nullptr;
        return std::unique_ptr<PortFile>(new File(*this, it->second));
    }

    std::unique_ptr<PortFile> CreateForWriting(const std::string& path) override {
        if (uncreatable.count(path)) return nullptr;
        // Indexing adds a missing path and clearing empties an existing one, so the file exists
        // from here on even if nothing is written.
        std::vector<unsigned char>& bytes = files[path];
        bytes.clear();
        return std::unique_ptr<PortFile>(new File(*this, bytes));
    }

    // An undeletable path is refused before the erase and stays in the map; a path that is not
    // there also gives false.
    bool Remove(const std::string& path) override { return !undeletable.count(path) && files.erase(path) != 0; }

private:
    class File : public PortFile {
    public:
        File(MemoryFilePort& port, std::vector<unsigned char>& bytes) : port_(port), bytes_(bytes) {
            ++port_.openFiles;
        }
        ~File() override { --port_.openFiles; }
        std::size_t Read(unsigned char* buffer, std::size_t size) override {
            // With 10 bytes, position 8 and a request for 5, this gives 2, and a maxReadPiece of 1
            // cuts it to 1. At the end it gives 0.
            std::size_t n = std::min(size, bytes_.size() - position_);
            if (port_.maxReadPiece != 0) n = std::min(n, port_.maxReadPiece);
            if (n != 0) std::memcpy(buffer, bytes_.data() + position_, n);
            position_ += n;
            return n;
        }
        std::size_t Write(const unsigned char* data, std::size_t size) override {
            // The limit counts for each file separately. With a limit of 3 and 2 bytes present, a
            // write of 5 takes 1 and returns 1; the comparison keeps the subtraction from
            // wrapping.
            std::size_t room = port_.writeLimit > bytes_.size() ? port_.writeLimit - bytes_.size() : 0;
            std::size_t n = std::min(size, room);
            bytes_.insert(bytes_.end(), data, data + n);
            return n;
        }
        std::uint64_t BytesLeft() override { return bytes_.size() - position_; }
        bool ReadAt(std::uint64_t position, unsigned char* buffer, std::size_t size) override {
            ++port_.readBacks;
            // Testing the position first keeps the subtraction from wrapping. The read delivers
            // the whole range or nothing, and leaves position_ alone.
            if (position > bytes_.size() || size > bytes_.size() - position) return false;
            if (size != 0) std::memcpy(buffer, bytes_.data() + position, size);
            return true;
        }

    private:
        MemoryFilePort& port_;
        std::vector<unsigned char>& bytes_;
        std::size_t position_ = 0;
    };
};

}  // namespace suite::test
