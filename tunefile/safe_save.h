// SPDX-License-Identifier: GPL-3.0-or-later
// Saving a file safely, whatever its format: the old file stays whole until
// the new one is complete.
#ifndef TUNEFILE_SAFE_SAVE_H
#define TUNEFILE_SAFE_SAVE_H

#include <cstddef>
#include <streambuf>
#include <string>

// A file saved a piece at a time: begin, then write (or write, seek and
// read back through fd()), then commit.  Until the commit the old file is
// as it was; a save abandoned, or never committed, leaves it so.
class safeSaveObj {
public:
    safeSaveObj() {}
    virtual ~safeSaveObj();
    safeSaveObj(const safeSaveObj&) = delete;
    safeSaveObj& operator=(const safeSaveObj&) = delete;

    // 0 when fn may be written; 1 when it may not (a link another user
    // planted in a shared sticky folder, a loop of links, a file or folder
    // that cannot be written, ...).
    virtual int begin(const char* fn);
    // The same for the file base in the folder dirFd, without following a
    // link of that name: a link there is replaced, never written through.
    virtual int beginAt(int dirFd, const char* base);
    // The file being written (a regular file: it can be sought and read
    // back), -1 before begin.
    int fd() const { return fd_; }
    // 0 when the n bytes were written at the file's offset.
    int write(const void* bytes, std::size_t n);
    // The write failed somewhere: the commit will fail.
    void fail() { failed_ = true; }
    // 0 when the new content is in place, synced to the disk.
    virtual int commit();
    // The old file stays as it was, and no temporary file is left.
    virtual void abandon();

private:
    enum modeEnum { IDLE, REPLACE, LINKED, DEVICE, MADE };
    int beginReplace(int dfd, const std::string& base, bool keepOld);
    int beginLinked(const std::string& path);
    int commitReplace();
    bool markWhole(long end);
    modeEnum mode_ = IDLE;
    int fd_ = -1, dfd_ = -1;
    bool named_ = false, failed_ = false, hasOld_ = false, touched_ = false;
    unsigned oldUid_ = 0, oldGid_ = 0, oldMode_ = 0;
    std::string base_, tmp_, path_;
    // a file written in place: what was written, in order from its start
    bool inOrder_ = false;
    unsigned long long written_ = 0, hash_ = 0;
};

// The buffer of an output stream that writes through a safe save a block
// at a time, so that memory stays within the block however much is written.
// A write that fails fails the save (and the stream).
class safeSaveBufObj : public std::streambuf {
public:
    explicit safeSaveBufObj(safeSaveObj& s) : save(s) { setp(block, block + sizeof block); }
    // Writes what is held; 0 when everything so far went out.
    int flush() { return sync() == 0 ? 0 : 1; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    safeSaveObj& save;
    char block[1 << 16];
};

// 0 when the n bytes were written to fn; 1 when they could not be, in which
// case the old file is left as it was.
int saveFileBytes(const char* fn, const void* bytes, std::size_t n);
// The same for base in the folder dirFd, links of that name not followed.
int saveFileBytesAt(int dirFd, const char* base, const void* bytes, std::size_t n);

#endif
