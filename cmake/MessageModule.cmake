# Builds resource-only message modules (DLLs holding an RT_MESSAGETABLE) from .mc message files
# with the mingw-w64 tool chain: windmc, windres, and a link without entry point or libraries.
# On Windows itself a MinGW tool chain names its tools without the prefix.
find_program(QM_WINDMC NAMES i686-w64-mingw32-windmc windmc)
find_program(QM_WINDRES NAMES i686-w64-mingw32-windres windres)
find_program(QM_MINGW_GCC NAMES i686-w64-mingw32-gcc gcc)
find_program(QM_WINDMC64 NAMES x86_64-w64-mingw32-windmc)
find_program(QM_WINDRES64 NAMES x86_64-w64-mingw32-windres)
find_program(QM_MINGW_GCC64 NAMES x86_64-w64-mingw32-gcc)

# qm_add_message_module(<target> MC <file.mc> OUTPUT <file.dll> [ARCH 64] [ANSI])
# ANSI stores the texts in the ANSI code page instead of UTF-16. The image base is fixed so that
# the module is the same byte for byte on every build.
function(qm_add_message_module target)
  cmake_parse_arguments(ARG "ANSI" "MC;OUTPUT;ARCH" "" ${ARGN})
  if(ARG_ARCH STREQUAL "64")
    set(windmc ${QM_WINDMC64})
    set(windres ${QM_WINDRES64})
    set(gcc ${QM_MINGW_GCC64})
  else()
    set(windmc ${QM_WINDMC})
    set(windres ${QM_WINDRES})
    set(gcc ${QM_MINGW_GCC})
  endif()
  if(NOT windmc OR NOT windres OR NOT gcc)
    message(FATAL_ERROR "mingw-w64 windmc, windres and gcc are needed for ${target}")
  endif()
  get_filename_component(mc "${ARG_MC}" ABSOLUTE)
  get_filename_component(name "${mc}" NAME_WE)
  set(work "${CMAKE_CURRENT_BINARY_DIR}/${target}.mc.d")
  set(textMode -U)
  if(ARG_ANSI)
    set(textMode -A)
  endif()
  add_custom_command(
    OUTPUT "${ARG_OUTPUT}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${work}"
    COMMAND ${windmc} ${textMode} -r "${work}" -h "${work}" "${mc}"
    COMMAND ${windres} -I "${work}" "${work}/${name}.rc" -O coff -o "${work}/${name}.res.o"
    COMMAND ${gcc} -shared -nostdlib -Wl,--entry=0 -Wl,--image-base=0x10000000
            -Wl,--no-insert-timestamp -o "${ARG_OUTPUT}" "${work}/${name}.res.o"
    DEPENDS "${mc}"
    COMMENT "Message module ${ARG_OUTPUT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${ARG_OUTPUT}")
endfunction()

# qm_add_manifest_module(<target> DESCRIPTION <file> NAME <name> OUTPUT <module.dll>
#                        [MUI <language file>] [ARCH 64])
# A provider's module from a readable description (tools/wevtgen): the module holds the manifest
# as its WEVT_TEMPLATE resource; the message table goes into the language file MUI when given
# (the module then carries the resource configuration of a language-neutral file), else into the
# module itself.
function(qm_add_manifest_module target)
  cmake_parse_arguments(ARG "" "DESCRIPTION;NAME;OUTPUT;MUI;ARCH" "" ${ARGN})
  if(ARG_ARCH STREQUAL "64")
    set(windres ${QM_WINDRES64})
    set(gcc ${QM_MINGW_GCC64})
  else()
    set(windres ${QM_WINDRES})
    set(gcc ${QM_MINGW_GCC})
  endif()
  if(NOT windres OR NOT gcc)
    message(FATAL_ERROR "mingw-w64 windres and gcc are needed for ${target}")
  endif()
  get_filename_component(description "${ARG_DESCRIPTION}" ABSOLUTE)
  set(work "${CMAKE_CURRENT_BINARY_DIR}/${target}.wevt.d")
  set(link -shared -nostdlib -Wl,--entry=0 -Wl,--image-base=0x10000000 -Wl,--no-insert-timestamp)
  set(generate
    COMMAND quillmark-wevtgen "${description}" "${work}" ${ARG_NAME}
    COMMAND ${windres} "${work}/${ARG_NAME}.wevt.rc" -O coff -o "${work}/${ARG_NAME}.wevt.o"
    COMMAND ${windres} "${work}/${ARG_NAME}.msg.rc" -O coff -o "${work}/${ARG_NAME}.msg.o"
    COMMAND ${windres} "${work}/${ARG_NAME}.ln.rc" -O coff -o "${work}/${ARG_NAME}.ln.o")
  get_filename_component(outDir "${ARG_OUTPUT}" DIRECTORY)
  if(ARG_MUI)
    get_filename_component(muiDir "${ARG_MUI}" DIRECTORY)
    add_custom_command(
      OUTPUT "${ARG_OUTPUT}" "${ARG_MUI}"
      ${generate}
      COMMAND ${CMAKE_COMMAND} -E make_directory "${outDir}" "${muiDir}"
      COMMAND ${gcc} ${link} -o "${ARG_OUTPUT}" "${work}/${ARG_NAME}.ln.o"
      COMMAND ${gcc} ${link} -o "${ARG_MUI}" "${work}/${ARG_NAME}.msg.o"
      DEPENDS "${description}" quillmark-wevtgen
      COMMENT "Provider module ${ARG_OUTPUT} and its language file"
      VERBATIM)
    add_custom_target(${target} ALL DEPENDS "${ARG_OUTPUT}" "${ARG_MUI}")
  else()
    add_custom_command(
      OUTPUT "${ARG_OUTPUT}"
      ${generate}
      COMMAND ${CMAKE_COMMAND} -E make_directory "${outDir}"
      COMMAND ${gcc} ${link} -o "${ARG_OUTPUT}" "${work}/${ARG_NAME}.wevt.o"
              "${work}/${ARG_NAME}.msg.o"
      DEPENDS "${description}" quillmark-wevtgen
      COMMENT "Provider module ${ARG_OUTPUT}"
      VERBATIM)
    add_custom_target(${target} ALL DEPENDS "${ARG_OUTPUT}")
  endif()
endfunction()
