# cmake -DHELP=help.txt -DTEMPLATE=ensayos.1.in -DVERSION=x.y.z -DOUTPUT=ensayos.1 -P manpage.cmake
# Writes the manual page from its template, its OPCIONES section made from the program's
# own --help (the text in HELP), so that an option added to the program is documented in
# both at once. Each option of the list under "Opciones:" becomes one entry: its names
# and value in bold and italics, its description as the help words it.

cmake_minimum_required(VERSION 3.25)

file(READ ${HELP} help)
# CMake's lists split on ";", which a description may hold.
string(REPLACE ";" "@SEMICOLON@" help "${help}")
string(REPLACE "\r" "" help "${help}")
string(REGEX MATCH "\nOpciones:\n(.*)" section "${help}")
if(NOT section)
    message(FATAL_ERROR "${HELP} has no \"Opciones:\" list")
endif()
set(section "${CMAKE_MATCH_1}")
string(REGEX REPLACE "\n\n.*" "" section "${section}")
string(REPLACE "\n" ";" lines "${section}")

# Roff's escapes: a backslash, a line that starts with a control character, a hyphen
# that is an option's and must not become a typographic dash.
function(roff_text text out)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    if(text MATCHES "^[.']")
        set(text "\\&${text}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(options "")
set(count 0)
foreach(line IN LISTS lines)
    if(line MATCHES "^  (-[^ ,]+(, -[^ ,]+)*)( <([^>]+)>)? +(.*)$")
        set(names "${CMAKE_MATCH_1}")
        set(value "${CMAKE_MATCH_4}")
        set(description "${CMAKE_MATCH_5}")
        string(REPLACE "-" "\\-" names "${names}")
        string(APPEND options ".TP\n.B ${names}")
        if(value)
            string(APPEND options " \\fI${value}\\fR")
        endif()
        roff_text("${description}" description)
        string(APPEND options "\n${description}\n")
        math(EXPR count "${count} + 1")
    elseif(line MATCHES "^   +(.*)$" AND count GREATER 0)
        set(description "${CMAKE_MATCH_1}")
        roff_text("${description}" description)
        # A labelled line ("Ejemplo: ...") keeps its own line, as in the help.
        if(description MATCHES "^[A-Z][a-z]+:")
            string(APPEND options ".br\n")
        endif()
        string(APPEND options "${description}\n")
    else()
        message(FATAL_ERROR "${HELP}: a line of the options that is neither an option nor its description: ${line}")
    endif()
endforeach()
if(count EQUAL 0)
    message(FATAL_ERROR "${HELP} lists no option")
endif()
string(REGEX REPLACE "\n$" "" options "${options}")

file(READ ${TEMPLATE} page)
string(REPLACE "@OPTIONS@" "${options}" page "${page}")
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
string(REPLACE "@SEMICOLON@" ";" page "${page}")
file(WRITE ${OUTPUT} "${page}")
