#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and the machine lacks.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-dejavu-core fonts-liberation
    # The IRC bridge's end-to-end tests: servers, services, the player's client, certificates.
    ngircd inspircd atheme-services weechat-headless weechat-plugins openssl
    # systemd-analyze, to check the service units.
    systemd
    # The system's error texts in Russian, and the fuzz targets' compiler and runtime.
    locales libc-l10n
    clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "Run as root (or with sudo) to install: ${missing[*]}" >&2
        exit 1
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests read the system's error texts in Russian, as our operators do.
if ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
    echo "Generating the ru_RU.UTF-8 locale"
    if [ "$(id -u)" -ne 0 ]; then
        echo "Run as root (or with sudo) to generate the ru_RU.UTF-8 locale" >&2
        exit 1
    fi
    localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi
