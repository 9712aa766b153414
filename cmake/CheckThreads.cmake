# Fails when code outside the foundation starts threads of its own or uses Qt's global pool: work
# leaves the main thread only through the foundation's named pools and the queues on them. Run as
#   cmake -DSOURCE_DIR=<repo>/src -P CheckThreads.cmake

file(GLOB_RECURSE sources "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
set(violations "")
foreach(source IN LISTS sources)
  file(RELATIVE_PATH relative "${SOURCE_DIR}" "${source}")
  if(relative MATCHES "^foundation/")
    continue()
  endif()
  file(STRINGS "${source}" lines REGEX "QThreadPool::globalInstance|std::thread|std::async")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(APPEND violations "src/${relative}: ${line}\n")
  endforeach()
endforeach()
if(violations)
  message(FATAL_ERROR "Threads started outside the foundation's pools:\n${violations}")
endif()
