#!/usr/bin/python3
"""A file system of short names for the tests: the files of BACKING, mounted
at MOUNT through FUSE, that takes names of at most --name-max bytes (143 by
default, as eCryptfs) and says so where programs ask (statfs, and so
pathconf). A longer name fails with "File name too long", as there.

    shortnamefs.py BACKING MOUNT [--name-max N] [--lifetime SECONDS]

Runs in the foreground as root; unmounts itself after --lifetime seconds
(default 300), when its standard input ends (the test that started it has
gone), or when the test unmounts it.
"""
import argparse
import errno
import os
import subprocess
import sys
import threading

from fusepy import FUSE, FuseOSError, Operations


class ShortNames(Operations):
    def __init__(self, backing, name_max):
        self.backing = os.path.realpath(backing)
        self.name_max = name_max

    def real(self, path):
        return os.path.join(self.backing, path.lstrip('/'))

    def new(self, path):
        if len(os.path.basename(path).encode('utf-8', 'surrogateescape')) > self.name_max:
            raise FuseOSError(errno.ENAMETOOLONG)
        return self.real(path)

    def __call__(self, op, *args):
        try:
            return super().__call__(op, *args)
        except OSError as e:
            raise FuseOSError(e.errno or errno.EIO)

    def statfs(self, path):
        s = os.statvfs(self.real(path))
        keys = ('f_bavail', 'f_bfree', 'f_blocks', 'f_bsize', 'f_favail', 'f_ffree', 'f_files', 'f_flag', 'f_frsize')
        return dict({k: getattr(s, k) for k in keys}, f_namemax=self.name_max)

    def getattr(self, path, fh=None):
        st = os.lstat(self.real(path))
        return {k: getattr(st, k) for k in ('st_mode', 'st_nlink', 'st_uid', 'st_gid', 'st_size',
                                            'st_atime', 'st_mtime', 'st_ctime')}

    def access(self, path, mode):
        if not os.access(self.real(path), mode):
            raise FuseOSError(errno.EACCES)

    def readdir(self, path, fh):
        return ['.', '..'] + os.listdir(self.real(path))

    def mkdir(self, path, mode):
        os.mkdir(self.new(path), mode)

    def rmdir(self, path):
        os.rmdir(self.real(path))

    def unlink(self, path):
        os.unlink(self.real(path))

    def rename(self, old, new):
        os.replace(self.real(old), self.new(new))

    def chmod(self, path, mode):
        os.chmod(self.real(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self.real(path), uid, gid)

    def utimens(self, path, times=None):
        os.utime(self.real(path), times)

    def truncate(self, path, length, fh=None):
        os.truncate(self.real(path), length)

    def create(self, path, mode, fi=None):
        return os.open(self.new(path), os.O_RDWR | os.O_CREAT | os.O_TRUNC, mode)

    def open(self, path, flags):
        return os.open(self.real(path), flags)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def flush(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        os.fsync(fh)

    def release(self, path, fh):
        os.close(fh)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('backing')
    parser.add_argument('mount')
    parser.add_argument('--name-max', type=int, default=143)
    parser.add_argument('--lifetime', type=float, default=300)
    args = parser.parse_args()

    def unmount():
        subprocess.run(['umount', '-l', args.mount])

    def at_end_of_input():
        while os.read(sys.stdin.fileno(), 4096):
            pass
        unmount()

    stop = threading.Timer(args.lifetime, unmount)
    stop.daemon = True
    stop.start()
    threading.Thread(target=at_end_of_input, daemon=True).start()
    FUSE(ShortNames(args.backing, args.name_max), args.mount, foreground=True, nothreads=True)


if __name__ == '__main__':
    main()
