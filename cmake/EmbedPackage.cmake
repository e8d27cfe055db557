# Run as a script:
#   cmake -DFOLDER=dir -DMODULES=a,b,__init__ -DOUTPUT=header -DNAME=symbol -P EmbedPackage.cmake
# Writes a header that holds a Python package's modules (FOLDER/a.py, ...) as
# the table NAME: each module's name beside its bytes as a null-terminated
# char array, in the order given, so a package in another language ships
# inside the program unchanged.
string(REPLACE "," ";" modules "${MODULES}")
set(arrays "")
set(rows "")
set(index 0)
foreach(module IN LISTS modules)
  file(READ "${FOLDER}/${module}.py" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "// ${module}.py\nstatic const char ${NAME}_${index}[] = {\n${bytes}0x00};\n\n")
  string(APPEND rows "    {\"${module}\", ${NAME}_${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
get_filename_component(package "${FOLDER}" NAME)
file(WRITE "${OUTPUT}.tmp" "// Generated from the package ${package} at build time; edit its modules instead.\n#pragma once\n\n"
  "struct EmbeddedModule {\n    const char *name;\n    const char *source;\n};\n\n"
  "${arrays}static const EmbeddedModule ${NAME}[] = {\n${rows}};\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUTPUT}.tmp" "${OUTPUT}")
