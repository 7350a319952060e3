// A child for the process runner's tests: writes its first argument and a
// line end to standard output, its second to standard error, then lists on
// standard output the descriptors it was started with, and exits with the
// status its third argument names.

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 4)
        return 125;
    // Asked before anything here could open a descriptor of its own, other
    // than the listing's.
    std::string open;
    if (DIR *listing = opendir("/proc/self/fd")) {
        std::vector<int> fds;
        while (const dirent *entry = readdir(listing)) {
            if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != dirfd(listing))
                fds.push_back(std::atoi(entry->d_name));
        }
        closedir(listing);
        std::sort(fds.begin(), fds.end());
        for (const int fd : fds)
            open += ' ' + std::to_string(fd);
    } else {
        rlimit limit{};
        const rlim_t highest = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? std::min<rlim_t>(limit.rlim_cur, 65536) : 1024;
        for (int fd = 0; rlim_t(fd) < highest; ++fd) {
            if (fcntl(fd, F_GETFD) != -1)
                open += ' ' + std::to_string(fd);
        }
    }
    std::printf("%s\nfds:%s\n", argv[1], open.c_str());
    std::fprintf(stderr, "%s\n", argv[2]);
    return std::atoi(argv[3]);
}
