# The scripts the script host runs. Their sources live in js/, are bundled by esbuild (js/build.mjs,
# with the npm packages js/package-lock.json pins; scripts/setup installs them) into one plain
# script each, and are gzip-compressed into <build>/resources/scripts/dump0N.bin.

find_program(NODE_PROGRAM node)
find_program(GZIP_PROGRAM gzip)
if(NOT NODE_PROGRAM OR NOT GZIP_PROGRAM)
  message(FATAL_ERROR "node and gzip build the bundled scripts; scripts/setup installs them")
endif()

set(PAPYRANT_JS_DIR ${PROJECT_SOURCE_DIR}/js)
set(PAPYRANT_SCRIPTS_DIR ${CMAKE_BINARY_DIR}/resources/scripts)
set(PAPYRANT_SCRIPTS_WORK_DIR ${CMAKE_BINARY_DIR}/js)
set(PAPYRANT_SCRIPT_FILES)

# papyrant_script(<dump0N> <entry module, relative to js/>)
# Bundles the entry and every module of its folder into <build>/resources/scripts/<dump0N>.bin.
function(papyrant_script name entry)
  get_filename_component(folder ${entry} DIRECTORY)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PAPYRANT_JS_DIR}/${folder}/*.js)
  set(plain ${PAPYRANT_SCRIPTS_WORK_DIR}/${name})
  set(packed ${PAPYRANT_SCRIPTS_DIR}/${name}.bin)
  add_custom_command(
    OUTPUT ${packed}
    COMMAND ${NODE_PROGRAM} ${PAPYRANT_JS_DIR}/build.mjs ${PAPYRANT_JS_DIR}/${entry} ${plain}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PAPYRANT_SCRIPTS_DIR}
    # -n leaves name and time out of the header, so the same sources give the same bytes.
    COMMAND ${GZIP_PROGRAM} -9 -n -f -S .bin ${plain}
    COMMAND ${CMAKE_COMMAND} -E rename ${plain}.bin ${packed}
    DEPENDS ${sources} ${PAPYRANT_JS_DIR}/build.mjs ${PAPYRANT_JS_DIR}/bundle.mjs ${PAPYRANT_JS_DIR}/package-lock.json
    WORKING_DIRECTORY ${PAPYRANT_JS_DIR}
    COMMENT "Bundling the script ${name}.bin"
    VERBATIM)
  set(PAPYRANT_SCRIPT_FILES ${PAPYRANT_SCRIPT_FILES} ${packed} PARENT_SCOPE)
endfunction()

papyrant_script(dump01 einvoice/main.js)
papyrant_script(dump02 features/main.js)
papyrant_script(dump03 sampledata/main.js)
papyrant_script(qrcode qr/main.js)

add_custom_target(papyrant_scripts ALL DEPENDS ${PAPYRANT_SCRIPT_FILES})

# The scripts' own tests, with node's test runner; the bundle test reads the built dump0N.bin.
file(GLOB PAPYRANT_JS_TESTS CONFIGURE_DEPENDS ${PAPYRANT_JS_DIR}/test/*.test.js)
add_test(NAME Scripts.NodeTests COMMAND ${NODE_PROGRAM} --test ${PAPYRANT_JS_TESTS}
         WORKING_DIRECTORY ${PAPYRANT_JS_DIR})
set_tests_properties(Scripts.NodeTests PROPERTIES ENVIRONMENT "PAPYRANT_SCRIPTS_DIR=${PAPYRANT_SCRIPTS_DIR}")
