# Installs the Debian packages the project needs, when any is missing. Sourced by the
# scripts in scripts/; the lists are the one place that names them.

# Building and running the program.
CODECOUNT_BUILD_PACKAGES=(
    g++ cmake ninja-build pkg-config dpkg-dev gettext
    qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
    libqt6svg6 qt6-wayland qt6-translations-l10n fonts-nanum
)

# Testing it besides: the test frameworks, analysers and sanitizer runtime, the display
# servers and input methods the end-to-end tests drive, and the package checkers.
CODECOUNT_TEST_PACKAGES=(
    python3 clang libclang-rt-14-dev valgrind clang-tidy cppcheck
    libgtest-dev libbenchmark-dev
    libx11-dev xvfb xauth
    desktop-file-utils appstream appstream-util lintian file man-db
    locales libc-l10n
    ibus ibus-hangul dbus-x11 dbus-daemon at-spi2-core xdotool xclip
    fcitx5 fcitx5-hangul fcitx5-frontend-qt6
    weston
)

# How long the set-up waits for another package manager (an unattended upgrade, a second
# apt) to let go of its locks before it gives up.
CODECOUNT_APT_LOCK_SECONDS=${CODECOUNT_APT_LOCK_SECONDS:-600}

# codecount_apt COMMAND...: runs an apt-get command; while another package manager holds one
# of apt's locks it says so once and tries again, up to CODECOUNT_APT_LOCK_SECONDS. apt fails
# on a held lock before it does anything, so trying again is safe.
codecount_apt() {
    local deadline=-1 said=no status log
    log=$(mktemp)
    while :; do
        status=0
        "$@" 2>"$log" || status=$?
        if [ "$status" -ne 0 ] && grep -q 'Could not get lock' "$log"; then
            # The wait counts from the first refusal: apt itself may take a while to refuse
            # on a busy machine, and that is no time waited.
            [ "$deadline" -ge 0 ] || deadline=$((SECONDS + CODECOUNT_APT_LOCK_SECONDS))
            if [ "$SECONDS" -lt "$deadline" ]; then
                if [ "$said" = no ]; then
                    echo "Waiting up to $CODECOUNT_APT_LOCK_SECONDS s for another package manager to finish:" \
                        "$(grep -m1 -o 'Could not get lock.*' "$log")"
                    said=yes
                fi
                sleep 2
                continue
            fi
            cat "$log" >&2
            rm -f "$log"
            echo "error: another package manager kept apt's lock for $CODECOUNT_APT_LOCK_SECONDS s;" \
                "run this again once it is done" >&2
            return 1
        fi
        cat "$log" >&2
        rm -f "$log"
        return "$status"
    done
}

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
    codecount_apt "${sudo[@]}" apt-get update -qq || return 1
    codecount_apt "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        --no-install-recommends "${missing[@]}" || return 1
}

# codecount_korean_locale: makes the ko_KR.UTF-8 locale when the system lacks it; the tests
# of the command line's Korean texts need it.
codecount_korean_locale() {
    locale -a 2>/dev/null | grep -qix 'ko_KR\.utf-\?8' && return 0
    echo "Making the ko_KR.UTF-8 locale"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" localedef -i ko_KR -f UTF-8 ko_KR.UTF-8
}
