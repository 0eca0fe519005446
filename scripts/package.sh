#!/usr/bin/env bash
# Builds the Debian package bukvomes_VERSION_ARCH.deb: a Release tree in build-package/ of the
# shipped configuration (no tests, no benchmarks), installed under /usr with Debian's
# hardening flags, packed by CPack. Prints the package's path on standard output; everything
# else goes to standard error. BUKVOMES_WERROR=ON turns warnings into errors (scripts/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
exec 3>&1 1>&2

scripts/install-deps.sh package
# Debian's build flags, as a package of the archive gets them (CMake reads CPPFLAGS nowhere),
# with every hardening a network service can have.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBUKVOMES_TESTS=OFF -DBUKVOMES_BENCH=OFF -DBUKVOMES_WERROR="${BUKVOMES_WERROR:-OFF}" \
    -DCMAKE_INSTALL_PREFIX=/usr -DBUKVOMES_SYSTEMD_UNITDIR=/lib/systemd/system
cmake --build build-package
rm -f build-package/bukvomes_*.deb
(cd build-package && cpack -G DEB)

debs=(build-package/bukvomes_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "package.sh: CPack made no single package: ${debs[*]}" >&2
    exit 1
fi
echo "Built ${debs[0]}"
echo "$PWD/${debs[0]}" >&3
