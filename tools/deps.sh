# Installs the Debian packages that are missing, through apt-get (sudo when
# not root). Sourced by play.sh and test.sh: `need_packages NAME...`.
need_packages() {
    local missing=()
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        echo "twofold: all needed Debian packages are installed"
        return 0
    fi
    echo "twofold: installing missing Debian packages: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo="sudo"
        else
            echo "twofold: not root and no sudo; install these packages first: ${missing[*]}" >&2
            return 1
        fi
    fi
    $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
}

# What building needs, what the desktop game needs, what the tests need.
BUILD_PACKAGES=(g++ cmake ninja-build pkg-config)
GAME_PACKAGES=(libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libvorbis-dev libfontconfig-dev fontconfig fonts-dejavu-core)
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool x11-utils imagemagick sox strace python3 vorbis-tools python3-fonttools python3-pil python3-numpy)
# What checking the Debian package needs (tests/package/check_package.sh);
# building it (tools/package.sh) needs what debian/control names.
PACKAGE_CHECK_PACKAGES=(dpkg-dev binutils desktop-file-utils appstream lintian xvfb xdotool x11-utils imagemagick)
# What the web game needs to build (tools/web.sh): Emscripten, the desktop's
# SVG loader and ImageMagick for the icons, fontconfig to find the font files,
# fontTools (with brotli, for WOFF2) to cut them down to what the game draws,
# the Ogg Vorbis decoder (libstb-dev) for browsers that decode no Ogg, and
# terser and Binaryen to make what the first frame waits for smaller.
WEB_PACKAGES=(emscripten binaryen node-terser libstb-dev libsdl2-dev libsdl2-image-dev fontconfig fonts-dejavu-core imagemagick python3 python3-fonttools python3-brotli)
# What the browser tests need besides (tests/web): headless Chromium, Firefox ESR,
# WebKitGTK with its Python bindings (driven under Xvfb), and npm
# (Debian's, with its Node.js, unless an npm is already there).
WEB_TEST_PACKAGES=(chromium-headless-shell firefox-esr xvfb gir1.2-webkit2-4.1 python3-gi)
