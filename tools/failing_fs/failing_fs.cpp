// Serves one read-only file through /dev/fuse: the bytes of a backing file, except that a
// read reaching the failing offset or beyond gives EIO, as a failing disk or network file
// system would. Mounts itself and runs until the mount is taken away (umount).
//
//   failing_fs MOUNT_POINT BACKING_FILE FAIL_OFFSET
//
// The file shows in MOUNT_POINT under the backing file's own name. Prints "ready" on
// standard output once the mount is there. Needs root (it mounts with mount(2)). Should the
// process that started it end first (a test that dies), it takes its mount away and ends.

#include <fcntl.h>
#include <linux/fuse.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kRoot = FUSE_ROOT_ID;
constexpr std::uint64_t kFile = 2;

int device = -1;
int backing = -1;
std::string fileName;
std::uint64_t failAt = 0;
const char* mountPoint = nullptr;

void onParentGone(int) {
  ::umount2(mountPoint, MNT_DETACH);
  ::_exit(1);
}

void reply(std::uint64_t unique, int error, const void* data = nullptr, std::size_t size = 0) {
  fuse_out_header header{};
  header.len = static_cast<std::uint32_t>(sizeof header + (error == 0 ? size : 0));
  header.error = -error;
  header.unique = unique;
  std::vector<char> out(header.len);
  std::memcpy(out.data(), &header, sizeof header);
  if (error == 0 && size > 0) std::memcpy(out.data() + sizeof header, data, size);
  (void)!::write(device, out.data(), out.size());
}

void fillAttr(std::uint64_t node, fuse_attr& attr) {
  attr = {};
  attr.ino = node;
  attr.nlink = 1;
  attr.blksize = 4096;
  if (node == kRoot) {
    attr.mode = S_IFDIR | 0755;
    attr.nlink = 2;
    return;
  }
  struct stat st {};
  ::fstat(backing, &st);
  attr.mode = S_IFREG | 0444;
  attr.size = static_cast<std::uint64_t>(st.st_size);
  attr.blocks = (attr.size + 511) / 512;
  attr.mtime = static_cast<std::uint64_t>(st.st_mtim.tv_sec);
  attr.ctime = attr.mtime;
}

void serve(const fuse_in_header& in, const char* arg) {
  switch (in.opcode) {
    case FUSE_INIT: {
      const auto* init = reinterpret_cast<const fuse_init_in*>(arg);
      fuse_init_out out{};
      out.major = FUSE_KERNEL_VERSION;
      out.minor = std::min<std::uint32_t>(init->minor, FUSE_KERNEL_MINOR_VERSION);
      out.max_readahead = init->max_readahead;
      out.max_write = 4096;
      out.max_background = 1;
      reply(in.unique, 0, &out, sizeof out);
      return;
    }
    case FUSE_LOOKUP: {
      if (in.nodeid != kRoot || fileName != arg) return reply(in.unique, ENOENT);
      fuse_entry_out out{};
      out.nodeid = kFile;
      out.attr_valid = 1;
      out.entry_valid = 1;
      fillAttr(kFile, out.attr);
      return reply(in.unique, 0, &out, sizeof out);
    }
    case FUSE_GETATTR: {
      fuse_attr_out out{};
      out.attr_valid = 1;
      fillAttr(in.nodeid, out.attr);
      return reply(in.unique, 0, &out, sizeof out);
    }
    case FUSE_OPEN:
    case FUSE_OPENDIR: {
      fuse_open_out out{};
      return reply(in.unique, 0, &out, sizeof out);
    }
    case FUSE_READ: {
      const auto* read = reinterpret_cast<const fuse_read_in*>(arg);
      if (read->offset + read->size > failAt) return reply(in.unique, EIO);
      std::vector<char> bytes(read->size);
      const ssize_t got =
          ::pread(backing, bytes.data(), bytes.size(), static_cast<off_t>(read->offset));
      if (got < 0) return reply(in.unique, EIO);
      return reply(in.unique, 0, bytes.data(), static_cast<std::size_t>(got));
    }
    case FUSE_READDIR:
      return reply(in.unique, 0);  // nothing to list: the file is found by its name
    case FUSE_STATFS: {
      fuse_statfs_out out{};
      out.st.bsize = 4096;
      out.st.namelen = 255;
      return reply(in.unique, 0, &out, sizeof out);
    }
    case FUSE_RELEASE:
    case FUSE_RELEASEDIR:
    case FUSE_FLUSH:
    case FUSE_ACCESS:
      return reply(in.unique, 0);
    case FUSE_FORGET:
    case FUSE_BATCH_FORGET:
    case FUSE_INTERRUPT:
      return;  // no answer is awaited
    case FUSE_DESTROY:
      reply(in.unique, 0);
      std::exit(0);
    default:
      return reply(in.unique, ENOSYS);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: failing_fs MOUNT_POINT BACKING_FILE FAIL_OFFSET\n");
    return 2;
  }
  backing = ::open(argv[2], O_RDONLY | O_CLOEXEC);
  if (backing < 0) {
    std::perror(argv[2]);
    return 1;
  }
  const std::string path = argv[2];
  fileName = path.substr(path.rfind('/') + 1);
  failAt = std::strtoull(argv[3], nullptr, 10);
  device = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (device < 0) {
    std::perror("/dev/fuse");
    return 1;
  }
  const std::string options =
      "fd=" + std::to_string(device) + ",rootmode=40000,user_id=0,group_id=0,allow_other";
  if (::mount("failing_fs", argv[1], "fuse.failing_fs", MS_NOSUID | MS_NODEV, options.c_str()) !=
      0) {
    std::perror("mount");
    return 1;
  }
  mountPoint = argv[1];
  ::signal(SIGTERM, onParentGone);
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  std::printf("ready\n");
  std::fflush(stdout);
  std::vector<char> buffer(FUSE_MIN_READ_BUFFER + 1024 * 1024);
  for (;;) {
    const ssize_t count = ::read(device, buffer.data(), buffer.size());
    if (count < 0) {
      if (errno == EINTR || errno == ENOENT || errno == EAGAIN) continue;
      return errno == ENODEV ? 0 : 1;  // ENODEV: unmounted
    }
    if (static_cast<std::size_t>(count) < sizeof(fuse_in_header)) continue;
    fuse_in_header header;
    std::memcpy(&header, buffer.data(), sizeof header);
    serve(header, buffer.data() + sizeof header);
  }
}
