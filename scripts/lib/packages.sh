# Installs the Debian packages the project needs, when any is missing. Sourced by the
# scripts in scripts/; the list is the one place that names them.
CODECOUNT_PACKAGES=(
    g++ cmake ninja-build pkg-config
    clang libclang-rt-14-dev valgrind clang-tidy cppcheck
    libgtest-dev libbenchmark-dev
    qt6-base-dev qt6-base-dev-tools libgl-dev libqt6svg6
    fonts-nanum
    libx11-dev xvfb xauth
    desktop-file-utils appstream lintian dpkg-dev file
    ibus ibus-hangul dbus-x11 xdotool
    weston qt6-wayland
)

codecount_install_packages() {
    local missing=()
    local package
    for package in "${CODECOUNT_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "error: need root or sudo to install ${missing[*]}" >&2; return 1; }
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
