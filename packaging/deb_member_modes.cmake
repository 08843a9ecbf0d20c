# Run by cpack once each package is made: cpack writes the modes of the .deb's ar members
# (debian-binary, control.tar.gz, data.tar.gz) as the builder's umask left its own files,
# 0664 under umask 002. They are set to 0644, as dpkg-deb writes them, so that one
# commit gives the same bytes whatever the umask. An ar member's header is 60 bytes: its
# mode, in octal, at 40 (8 bytes), its size, in decimal, at 48 (10 bytes); a member's
# data is padded to an even length.
set(mode "${CPACK_TOPLEVEL_DIRECTORY}/deb-member-mode")
file(WRITE "${mode}" "100644  ")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${package}" package_size)
  set(header 8)  # past "!<arch>\n"
  while(header LESS package_size)
    math(EXPR at "${header} + 40")
    math(EXPR size_at "${header} + 48")
    file(READ "${package}" size LIMIT 10 OFFSET ${size_at})
    string(STRIP "${size}" size)
    execute_process(COMMAND dd "of=${package}" bs=1 seek=${at} conv=notrunc status=none
                    INPUT_FILE "${mode}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "the modes of ${package}'s members could not be set")
    endif()
    math(EXPR header "${header} + 60 + ${size} + ${size} % 2")
  endwhile()
endforeach()
file(REMOVE "${mode}")
