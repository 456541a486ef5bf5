# md4c, the CommonMark parser the help reads its topics with
# (vcl/HelpDocument.cpp): Debian's libmd4c-dev on the desktop; for the
# browser, the same release compiled from Debian's source package, which
# scripts/install-deps fetches through apt, checks and unpacks outside the
# tree (KESTAVIN_MD4C_SOURCE, the folder that holds src/md4c.c).
if(KESTAVIN_BACKEND STREQUAL "web")
    set(KESTAVIN_MD4C_SOURCE "" CACHE PATH "md4c's unpacked source (scripts/install-deps web fetches Debian's)")
    if(NOT EXISTS "${KESTAVIN_MD4C_SOURCE}/src/md4c.c")
        message(FATAL_ERROR "KESTAVIN_MD4C_SOURCE=\"${KESTAVIN_MD4C_SOURCE}\" holds no src/md4c.c: "
            "run `make web`, whose scripts/install-deps web fetches Debian's md4c source package")
    endif()
    enable_language(C)
    add_library(kestavin_md4c STATIC ${KESTAVIN_MD4C_SOURCE}/src/md4c.c)
    target_compile_definitions(kestavin_md4c PRIVATE MD4C_USE_UTF8)
    # Its own code, not ours: compiled as its authors do, without our -Werror.
    target_compile_options(kestavin_md4c PRIVATE -w)
    target_include_directories(kestavin_md4c SYSTEM PUBLIC ${KESTAVIN_MD4C_SOURCE}/src)
    add_library(Kestavin::md4c ALIAS kestavin_md4c)
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(MD4C REQUIRED IMPORTED_TARGET GLOBAL md4c)
    add_library(Kestavin::md4c ALIAS PkgConfig::MD4C)
endif()
