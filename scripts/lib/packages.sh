# Installs the Debian packages the project needs, when any is missing. Sourced by the
# scripts in scripts/; the lists are the one place that names them.

# Building and running the program.
CODECOUNT_BUILD_PACKAGES=(
    g++ cmake ninja-build pkg-config dpkg-dev
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libqt6svg6 qt6-wayland qt6-translations-l10n fonts-nanum
)

# Testing it besides: the test frameworks, analysers and sanitizer runtime, the display
# servers and input methods the end-to-end tests drive, and the package checkers.
CODECOUNT_TEST_PACKAGES=(
    python3 clang libclang-rt-14-dev valgrind clang-tidy cppcheck
    libgtest-dev libbenchmark-dev
    libx11-dev xvfb xauth
    desktop-file-utils appstream appstream-util lintian file man-db
    ibus ibus-hangul dbus-x11 xdotool
    fcitx5 fcitx5-hangul fcitx5-frontend-qt6
    weston
)

# codecount_install_packages PACKAGE...: installs those not installed yet; does no apt work
# at all when every one is there.
codecount_install_packages() {
    local missing=()
    local package
    for package in "$@"; do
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
