# vw_embed_files(target files...) makes a static library holding each file's
# bytes, found at run time through EmbeddedFile("name.ext").
function(vw_embed_files target)
    set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.cmake)
    file(WRITE ${script} "
set(out \"#include <cstddef>\\n#include <cstdint>\\n#include <string_view>\\n#include <span>\\nnamespace vw {\\nnamespace {\\n\")
set(index \"\")
set(n 0)
foreach(f IN LISTS FILES)
    file(READ \${f} hex HEX)
    string(REGEX REPLACE \"([0-9a-f][0-9a-f])\" \"0x\\\\1,\" hex \"\${hex}\")
    get_filename_component(name \${f} NAME)
    string(APPEND out \"const std::uint8_t file\${n}[] = {\${hex}};\\n\")
    string(APPEND index \"{\\\"\${name}\\\", file\${n}, sizeof file\${n}},\\n\")
    math(EXPR n \"\${n}+1\")
endforeach()
string(APPEND out \"struct Entry { std::string_view name; const std::uint8_t* data; std::size_t size; };\\n\")
string(APPEND out \"const Entry entries[] = {\${index}{\\\"\\\", nullptr, 0}};\\n}\\n\")
string(APPEND out \"std::span<const std::uint8_t> EmbeddedFile(std::string_view name) {\\n  for (const Entry& e : entries) if (e.data && e.name == name) return {e.data, e.size};\\n  return {};\\n}\\n}\\n\")
file(WRITE \${OUT} \"\${out}\")
")
    add_custom_command(OUTPUT ${generated}
        COMMAND ${CMAKE_COMMAND} "-DFILES=${ARGN}" -DOUT=${generated} -P ${script}
        DEPENDS ${ARGN} ${script} VERBATIM)
    add_library(${target} STATIC ${generated})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()
