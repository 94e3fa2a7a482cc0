# Fails, naming the file and line, when a source file under SRC touches the machine (opens,
# writes, removes or renames a file, starts a program, sends a request) by a system or library
# call of its own instead of the gated functions of platform/text/reach_gate.h. The files below
# may: each asks the gate itself before the call, or does the program's own bookkeeping.
cmake_minimum_required(VERSION 3.25)
# Run: cmake -DSRC=<src folder> -P check_reach_gate.cmake
set(allowed
  # The gate.
  platform/text/reach_gate.cpp
  # Ask the gate before the library or system call.
  platform/vcl/file_io.cpp platform/zip/zip_archive.cpp platform/win/picture.cpp
  platform/win/print_dc.cpp platform/xls/workbook_reader.cpp platform/xls/compound_file.cpp
  platform/xls/xlsx_writer.cpp platform/db/sqlite_connection.cpp platform/inet/request.cpp platform/inet/trust.cpp
  core/file_times.cpp core/local_files.cpp core/process_functions.cpp ui/dialogs/shell_open.cpp
  platform/vcl/held_file.cpp platform/vcl/root_files.cpp host/standing/unit_standing.cpp
  host/standing/seen_packages.cpp
  # The system calls behind the file layer, which a test may stand in for; only the files above
  # that ask the gate call them (the pattern below names any other).
  platform/vcl/disk_calls.cpp
  # Connect asks the gate before it hands a connection string to the driver manager.
  platform/db/odbc_connection.cpp
  # Syncs to the disk what the gated calls wrote; reads and writes nothing.
  platform/vcl/disk_sync.cpp
  # The program's own: its log, its registry, the folder probe, the desktop's application list,
  # the print queue's folder.
  core/logger.cpp platform/registry/registry.cpp core/work_folders.cpp ui/dialogs/desktop_apps.cpp
  platform/print/back_end.cpp
  # Reads the system's own facts (process start, boot, machine id) that name a lock's holder.
  platform/vcl/holder_tag.cpp)
set(raw "DiskCalls\\(\\)\\.(Open|Link|Rename|Unlink)\\(|(::open|::openat|::creat|::unlink|::rename|std::rename|::rmdir|::mkdir|::chmod|::utimensat|::truncate|::symlink|::link)\\(|std::[io]?fstream|fopen\\(|posix_spawnp?\\(|exec[lv]p?e?\\(|(fs|std::filesystem)::(remove|remove_all|rename|copy|copy_file|create_directory|create_directories|create_symlink|permissions|last_write_time)\\(|sqlite3_open|SQLDriverConnect|SQLConnect\\(|SQLBrowseConnect|zip_open\\(|workbook_new\\(|gsf_input_stdio_new|cairo_pdf_surface_create\\(|curl_easy_perform")
file(GLOB_RECURSE sources RELATIVE "${SRC}" "${SRC}/*.cpp" "${SRC}/*.h")
set(failures "")
foreach(source IN LISTS sources)
  if(source IN_LIST allowed)
    continue()
  endif()
  file(STRINGS "${SRC}/${source}" lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(REGEX REPLACE "^[ \t]*//.*" "" code "${line}")
    if(code MATCHES "${raw}")
      string(APPEND failures "src/${source}:${number}: \"${CMAKE_MATCH_0}\" passes by the reach gate\n")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
