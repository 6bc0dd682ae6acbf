# Writes a C++ source that holds files as byte arrays, for the program's resources.
# Run as: cmake -DOUTPUT=file.cpp -DNAMESPACE=ns -DARRAY=name -DFILES="a;b" -P EmbedFiles.cmake
# Each file becomes one entry {id, bytes, size}, its id the file's numeric base name.
set(body "")
set(entries "")
foreach(file IN LISTS FILES)
    get_filename_component(id "${file}" NAME_WE)
    file(READ "${file}" hex HEX)
    string(LENGTH "${hex}" hexLength)
    math(EXPR size "${hexLength} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n    " bytes "${bytes}")
    string(APPEND body "const unsigned char k${ARRAY}${id}[] = {\n    ${bytes}0};\n")
    string(APPEND entries "    {${id}, k${ARRAY}${id}, ${size}},\n")
endforeach()
file(WRITE "${OUTPUT}.tmp"
"// Generated from app/resources by cmake/EmbedFiles.cmake. Do not edit.
#include \"app/resources/EmbeddedFile.h\"

namespace ${NAMESPACE} {
namespace {
${body}}  // namespace

extern const EmbeddedFile ${ARRAY}[] = {
${entries}    {0, nullptr, 0},
};
}  // namespace ${NAMESPACE}
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
