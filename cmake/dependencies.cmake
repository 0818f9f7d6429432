# libpng, libFLAC, GoogleTest and the header-only libraries for both builds.
# The Linux release package's build links Debian's static libpng and libFLAC (with the libogg that
# libFLAC is built with) into the program, so that it runs where it is unpacked; zlib and the C and
# C++ runtimes stay shared.
option(VESSARYN_STATIC_LIBRARIES "Link libpng and libFLAC statically (the Linux release package)" OFF)
if(WIN32)
  # A static libpng cross-built from Debian's source package by scripts/build-libpng-mingw.sh.
  set(VESSARYN_LIBPNG_PREFIX ${CMAKE_BINARY_DIR}/deps/libpng CACHE PATH "Cross-built libpng")
  find_library(VESSARYN_LIBPNG NAMES png16 png libpng16 libpng16_static
               PATHS ${VESSARYN_LIBPNG_PREFIX}/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  # zlib linked statically: libz.dll.a beside it would make the program need zlib1.dll.
  find_library(VESSARYN_ZLIB NAMES libz.a z)
  add_library(vessaryn_png INTERFACE)
  if(VESSARYN_LIBPNG)
    target_include_directories(vessaryn_png INTERFACE ${VESSARYN_LIBPNG_PREFIX}/include)
    target_link_libraries(vessaryn_png INTERFACE ${VESSARYN_LIBPNG} ${VESSARYN_ZLIB})
  endif()
elseif(VESSARYN_STATIC_LIBRARIES)
  find_package(PNG REQUIRED)
  find_package(ZLIB REQUIRED)
  find_library(VESSARYN_LIBPNG_STATIC NAMES libpng16.a)
  if(NOT VESSARYN_LIBPNG_STATIC)
    message(FATAL_ERROR "libpng16.a missing: run scripts/install-deps.sh (libpng-dev)")
  endif()
  add_library(vessaryn_png INTERFACE)
  target_include_directories(vessaryn_png INTERFACE ${PNG_INCLUDE_DIRS})
  target_link_libraries(vessaryn_png INTERFACE ${VESSARYN_LIBPNG_STATIC} ZLIB::ZLIB m)
else()
  find_package(PNG REQUIRED)
  add_library(vessaryn_png INTERFACE)
  target_link_libraries(vessaryn_png INTERFACE PNG::PNG)
endif()

# libFLAC: Debian's libflac-dev natively; for Windows a static one cross-built from Debian's source
# package by scripts/build-flac-mingw.sh.
add_library(vessaryn_flac INTERFACE)
if(WIN32)
  set(VESSARYN_FLAC_PREFIX ${CMAKE_BINARY_DIR}/deps/flac CACHE PATH "Cross-built libFLAC")
  find_library(VESSARYN_FLAC NAMES libFLAC.a FLAC
               PATHS ${VESSARYN_FLAC_PREFIX}/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_path(VESSARYN_FLAC_INCLUDE FLAC/stream_encoder.h
            PATHS ${VESSARYN_FLAC_PREFIX}/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  # Linked in: the headers must not ask for the DLL's imports.
  target_compile_definitions(vessaryn_flac INTERFACE FLAC__NO_DLL)
  # Its cosf and log settle the rare results near a rounding boundary in 113 bits (libquadmath).
  set(VESSARYN_FLAC_RUNTIME quadmath)
elseif(VESSARYN_STATIC_LIBRARIES)
  find_library(VESSARYN_FLAC NAMES libFLAC.a)
  find_path(VESSARYN_FLAC_INCLUDE FLAC/stream_encoder.h)
  # Debian's libFLAC reads and writes Ogg FLAC too: its static library needs libogg's.
  find_library(VESSARYN_OGG_STATIC NAMES libogg.a)
  if(NOT VESSARYN_OGG_STATIC)
    message(FATAL_ERROR "libogg.a missing: run scripts/install-deps.sh (libogg-dev)")
  endif()
  set(VESSARYN_FLAC_RUNTIME ${VESSARYN_OGG_STATIC} m)
else()
  find_library(VESSARYN_FLAC NAMES FLAC)
  find_path(VESSARYN_FLAC_INCLUDE FLAC/stream_encoder.h)
endif()
if(NOT VESSARYN_FLAC OR NOT VESSARYN_FLAC_INCLUDE)
  message(FATAL_ERROR "libFLAC missing: run scripts/install-deps.sh (Windows: scripts/build.sh windows builds it)")
endif()
target_include_directories(vessaryn_flac SYSTEM INTERFACE ${VESSARYN_FLAC_INCLUDE})
target_link_libraries(vessaryn_flac INTERFACE ${VESSARYN_FLAC} ${VESSARYN_FLAC_RUNTIME})

# libvorbis (its encoder, and libvorbisfile for reading back): static, built by scripts/build-vorbis.sh
# from Debian's source package with the same flags for both builds, so both write the same bytes;
# libogg: Debian's libogg-dev natively, cross-built by the same script for Windows.
add_library(vessaryn_vorbis INTERFACE)
set(VESSARYN_VORBIS_PREFIX ${CMAKE_BINARY_DIR}/deps/vorbis CACHE PATH "libvorbis built by scripts/build-vorbis.sh")
# Named outright, not searched for, so that no other libvorbis (Debian's, built with -ffast-math) is taken.
set(VESSARYN_VORBISENC ${VESSARYN_VORBIS_PREFIX}/lib/libvorbisenc.a)
set(VESSARYN_VORBIS ${VESSARYN_VORBIS_PREFIX}/lib/libvorbis.a)
set(VESSARYN_VORBISFILE ${VESSARYN_VORBIS_PREFIX}/lib/libvorbisfile.a)
set(VESSARYN_VORBIS_INCLUDE ${VESSARYN_VORBIS_PREFIX}/include)
if(NOT EXISTS ${VESSARYN_VORBISENC} OR NOT EXISTS ${VESSARYN_VORBIS} OR NOT EXISTS ${VESSARYN_VORBISFILE})
  message(FATAL_ERROR "libvorbis missing in ${VESSARYN_VORBIS_PREFIX}: scripts/build.sh builds it (scripts/build-vorbis.sh)")
endif()
if(WIN32)
  set(VESSARYN_OGG ${VESSARYN_VORBIS_PREFIX}/lib/libogg.a)
elseif(VESSARYN_STATIC_LIBRARIES)
  find_library(VESSARYN_OGG NAMES libogg.a)
else()
  find_library(VESSARYN_OGG NAMES ogg)
endif()
if(NOT VESSARYN_OGG)
  message(FATAL_ERROR "libogg missing: run scripts/install-deps.sh (libogg-dev)")
endif()
target_include_directories(vessaryn_vorbis SYSTEM INTERFACE ${VESSARYN_VORBIS_INCLUDE})
# libvorbisfile (the gallery reads an Ogg Vorbis file's length and tags back with it) and
# libvorbisenc before libvorbis, which both need.
target_link_libraries(vessaryn_vorbis INTERFACE ${VESSARYN_VORBISFILE} ${VESSARYN_VORBISENC} ${VESSARYN_VORBIS} ${VESSARYN_OGG})
# Its set-up functions come from libquadmath in both builds (scripts/vorbis-libc.h); the release
# package links it in, as it does the other libraries.
if(VESSARYN_STATIC_LIBRARIES)
  target_link_libraries(vessaryn_vorbis INTERFACE -l:libquadmath.a)
else()
  target_link_libraries(vessaryn_vorbis INTERFACE quadmath)
endif()
if(NOT WIN32)
  target_link_libraries(vessaryn_vorbis INTERFACE m)
endif()

if(VESSARYN_TESTS)
  # GoogleTest from Debian's source, compiled by the same compiler as the code under test.
  set(VESSARYN_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${VESSARYN_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()

# CLI11, nlohmann/json and xxHash, header-only, from Debian (libcli11-dev, nlohmann-json3-dev,
# libxxhash-dev) for both builds. The MinGW compiler must not see the rest of /usr/include, so only
# their folders and xxHash's one header are linked into a folder of the build's own.
find_path(VESSARYN_CLI11_INCLUDE CLI/CLI.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_path(VESSARYN_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_path(VESSARYN_XXHASH_INCLUDE xxhash.h PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT VESSARYN_CLI11_INCLUDE OR NOT VESSARYN_JSON_INCLUDE OR NOT VESSARYN_XXHASH_INCLUDE)
  message(FATAL_ERROR "CLI11, nlohmann/json or xxHash missing: run scripts/install-deps.sh")
endif()
set(VESSARYN_HEADER_ONLY ${CMAKE_BINARY_DIR}/deps/header-only)
file(MAKE_DIRECTORY ${VESSARYN_HEADER_ONLY})
file(CREATE_LINK ${VESSARYN_CLI11_INCLUDE}/CLI ${VESSARYN_HEADER_ONLY}/CLI SYMBOLIC)
file(CREATE_LINK ${VESSARYN_JSON_INCLUDE}/nlohmann ${VESSARYN_HEADER_ONLY}/nlohmann SYMBOLIC)
file(CREATE_LINK ${VESSARYN_XXHASH_INCLUDE}/xxhash.h ${VESSARYN_HEADER_ONLY}/xxhash.h SYMBOLIC)
add_library(vessaryn_header_only INTERFACE)
target_include_directories(vessaryn_header_only SYSTEM INTERFACE ${VESSARYN_HEADER_ONLY})
