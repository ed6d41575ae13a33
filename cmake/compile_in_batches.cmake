# compile_in_batches(<target> <batch size> <base dir>): compiles the target's .cpp files a few per
# compilation unit. Files compiled alone spend most of their time on the same headers and the same
# template code; a batch pays for them once.
#
# Each batch is a generated file that includes its sources by their path relative to <base dir>,
# which must be on the target's include path. Relative includes make a batch read the same in every
# clone, so ccache shares its object between clones (CMake's own unity build names sources by their
# absolute path). The sources stay in the target, marked as not compiled on their own.
#
# Off (-DQUORVEL_COMPILE_IN_BATCHES=OFF), every file compiles alone: a change then recompiles one
# file instead of its batch.
option(QUORVEL_COMPILE_IN_BATCHES "Compile the backend and its tests a few files per unit" ON)
function(compile_in_batches target batch_size base_dir)
  if(NOT QUORVEL_COMPILE_IN_BATCHES)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(batch_dir ${CMAKE_CURRENT_BINARY_DIR}/batches)
  set(batch_files "")
  set(batch_text "")
  set(batch_folder "")
  set(in_batch 0)
  set(batch_index 0)
  # A batch holds files of one folder only, so that a file added to a folder changes the batches
  # of that folder and no others (each change of a batch's text recompiles the whole batch).
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${source})
      set(source ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    endif()
    file(RELATIVE_PATH relative ${base_dir} ${source})
    if(relative MATCHES "^\\.\\./")
      continue()  # generated in the build folder: compiled alone
    endif()
    get_filename_component(folder ${relative} DIRECTORY)
    if(in_batch GREATER 0 AND (in_batch EQUAL batch_size OR NOT folder STREQUAL batch_folder))
      _write_batch()
    endif()
    if(NOT folder STREQUAL batch_folder)
      set(batch_index 0)
    endif()
    set(batch_folder ${folder})
    string(APPEND batch_text "#include \"${relative}\"\n")
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    math(EXPR in_batch "${in_batch} + 1")
  endforeach()
  if(in_batch GREATER 0)
    _write_batch()
  endif()
  target_sources(${target} PRIVATE ${batch_files})
endfunction()

# Writes the batch being gathered by compile_in_batches() (a macro: it works on its variables),
# named after its folder and its place there. Written only when it changes, so that a new
# configuration rebuilds nothing.
macro(_write_batch)
  string(MAKE_C_IDENTIFIER "${batch_folder}" batch_name)
  set(batch_file ${batch_dir}/${target}_${batch_name}_${batch_index}.cpp)
  file(CONFIGURE OUTPUT ${batch_file} CONTENT "${batch_text}" @ONLY)
  list(APPEND batch_files ${batch_file})
  math(EXPR batch_index "${batch_index} + 1")
  set(batch_text "")
  set(in_batch 0)
endmacro()
