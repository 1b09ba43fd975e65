# Writes one man page, compressed, from a program's --help and --version:
#   cmake -DHELP2MAN=... -DGZIP=... -DPROGRAM=... -DNAME=... -DINCLUDE=... -DOUTPUT=x.1.gz -P
# The text is kept ASCII: the few other characters of the help become groff's own names, so
# that every man reader shows them.
foreach(variable HELP2MAN GZIP PROGRAM NAME INCLUDE OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "man_page.cmake needs -D${variable}=")
    endif()
endforeach()

string(REGEX REPLACE "\\.gz$" "" page "${OUTPUT}")
# Run as under a UTF-8 locale, or help2man turns every other byte into "?".
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 --unset=QT_QPA_PLATFORM --unset=DISPLAY
            --unset=WAYLAND_DISPLAY
            ${HELP2MAN} --no-info --locale=C.UTF-8 --name=${NAME} --include=${INCLUDE}
            --output=${page} ${PROGRAM}
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "help2man failed on ${PROGRAM}")
endif()

file(READ "${page}" text)
# help2man names the section after the help's own heading; it is the page's EXIT STATUS.
string(REPLACE ".SS \"Exit status:\"" ".SH \"EXIT STATUS\"" text "${text}")
foreach(pair "—|\\(em" "–|\\(en" "µ|\\(mc" "×|\\(mu" "±|\\(+-" "−|\\-" "→|\\(->")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 character)
    list(GET pair 1 name)
    string(REPLACE "${character}" "${name}" text "${text}")
endforeach()
string(REGEX REPLACE "[ -~\t\n]" "" other "${text}")
if(NOT other STREQUAL "")
    message(FATAL_ERROR "${page} holds a character without a groff name: add it to man_page.cmake")
endif()
foreach(section "EXIT STATUS" "ENVIRONMENT" "FILES")
    if(NOT text MATCHES "\\.SH \"?${section}\"?\n")
        message(FATAL_ERROR "${page} lacks its ${section} section")
    endif()
endforeach()
file(WRITE "${page}" "${text}")
# -n: no name or time stamp in the header, so the same page compresses to the same bytes.
execute_process(COMMAND ${GZIP} -9nf "${page}" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "gzip failed on ${page}")
endif()
