# libpng and GoogleTest for both builds.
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
else()
  find_package(PNG REQUIRED)
  add_library(vessaryn_png INTERFACE)
  target_link_libraries(vessaryn_png INTERFACE PNG::PNG)
endif()

if(VESSARYN_TESTS)
  # GoogleTest from Debian's source, compiled by the same compiler as the code under test.
  set(VESSARYN_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${VESSARYN_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
