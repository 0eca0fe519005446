#!/usr/bin/env bash
# Installs, from Debian's packages, what one purpose needs and the machine lacks:
#   run      building and running the bot and its tools (scripts/run.sh)
#   package  that, and building the Debian package (scripts/package.sh)
#   test     all of that, and what only the tests need (scripts/test.sh)
set -euo pipefail

run=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libgl-dev
    # The window's fonts.
    fonts-dejavu-core fonts-liberation
    # Telling systemd that the bot listens; the tools' command lines.
    libsystemd-dev libcli11-dev
    # The XMPP bridge's client library.
    libstrophe-dev
)
package=(
    # dpkg-shlibdeps finds the libraries the programs need at run time; file tells it which
    # installed files are programs.
    dpkg-dev file
)
test=(
    libgtest-dev libgmock-dev libbenchmark-dev
    # The IRC bridge's end-to-end tests: servers, services, the player's client, certificates.
    ngircd inspircd atheme-services weechat-headless weechat-plugins openssl
    # The XMPP bridge's end-to-end tests: the server and the players' client library.
    prosody python3-slixmpp
    # systemd-analyze, to check the service units; lintian, to check the package; the format
    # of the sources.
    systemd lintian clang-format
    # The system's error texts in Russian, and the fuzz targets' compiler and runtime.
    locales libc-l10n
    clang libclang-rt-14-dev
)

case ${1:-} in
    run) packages=("${run[@]}") ;;
    package) packages=("${run[@]}" "${package[@]}") ;;
    test) packages=("${run[@]}" "${package[@]}" "${test[@]}") ;;
    *)
        echo "usage: $0 run|package|test" >&2
        exit 2
        ;;
esac

as_root() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "Run as root (or with sudo) to $1" >&2
        exit 1
    fi
}

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    as_root "install: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests read the system's error texts in Russian, as our operators do.
if [ "$1" = test ] && ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
    echo "Generating the ru_RU.UTF-8 locale"
    as_root "generate the ru_RU.UTF-8 locale"
    localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi
