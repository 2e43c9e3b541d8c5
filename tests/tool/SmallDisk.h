// A small file system of its own for a test (tmpfs, mounted as root), so
// that a full disk can be met on purpose; and filling it up. POSIX only.
// Owns the mount, which goes with the object.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tooltest {

class SmallDisk {
public:
  // options: tmpfs's, e.g. "size=256k" or "size=64k,nr_inodes=8".
  SmallDisk(const std::filesystem::path &at, const std::string &options) : Path(at) {
    if (geteuid() != 0) {
      Why = "mounting a small file system needs root";
      return;
    }
    std::filesystem::create_directories(Path);
    if (mount("tmpfs", Path.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      Why = std::string("cannot mount a tmpfs here (") + std::strerror(errno) + ")";
      return;
    }
    Mounted = true;
  }
  ~SmallDisk() {
    if (Mounted) umount2(Path.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk &) = delete;
  SmallDisk &operator=(const SmallDisk &) = delete;

  std::string operator/(const std::string &name) const { return (Path / name).string(); }

  uint64_t FreeBytes() const {
    struct statvfs status {};
    statvfs(Path.c_str(), &status);
    return uint64_t(status.f_bavail) * status.f_frsize;
  }
  // Takes all but `keep` bytes of the free room with a file of its own.
  void Fill(uint64_t keep = 0) {
    const uint64_t free = FreeBytes();
    std::ofstream filler(Path / ("filler" + std::to_string(Fillers++)), std::ios::binary);
    const std::string block(4096, 'f');
    for (uint64_t written = 0; written + keep < free; written += block.size())
      if (!filler.write(block.data(), std::streamsize(block.size()))) break;
  }
  // Takes every free file number (inode) with empty files.
  void FillNames() {
    for (int i = 0; i < 100000; ++i) {
      std::ofstream name(Path / ("name" + std::to_string(i)));
      if (!name) break;
    }
  }

  std::filesystem::path Path;
  bool Mounted = false;
  std::string Why;

private:
  int Fillers = 0;
};

#define SKIP_WITHOUT_SMALL_DISK(disk)                                                              \
  if (!(disk).Mounted) GTEST_SKIP() << (disk).Why

} // namespace tooltest
