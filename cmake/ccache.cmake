# When C++ compiles through ccache (-DCMAKE_CXX_COMPILER_LAUNCHER=ccache), give it the settings that
# let clones in different folders share results, whatever the user's ccache configuration says:
# - base_dir: paths under the source tree are hashed relative to the build folder;
# - hash_dir off: the build folder's path (kept in the debug information) is not hashed;
# - sloppiness: headers are hashed by content, not by their time stamps (a fresh clone's are new).
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "(^|/)ccache$")
  set(CMAKE_CXX_COMPILER_LAUNCHER
      env
      CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
      CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
      ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
