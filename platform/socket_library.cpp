/*
 * Counts start-ups and releases without any real library: a refused start-up still counts, but
 * leaves nothing outstanding for a release.
 */
#include "platform/socket_library.h"

#include <cerrno>

namespace platform {

int SocketLibrary::startup(int major, int minor) {
    ++m_startups;
    if (major < 1 || (major == 1 && minor < 1)) {
        errno = EPROTONOSUPPORT;
        return EPROTONOSUPPORT;
    }
    ++m_outstanding;
    return 0;
}

bool SocketLibrary::release() {
    ++m_releases;
    if (m_outstanding == 0) {
        return false;
    }
    --m_outstanding;
    return true;
}

}  // namespace platform
