# Run by `cmake --install`: writes zu.ini with the installed key file's full
# name and links bin/zu to the executable in the installation directory. The
# names are taken at install time, so --prefix and DESTDIR are both honoured.
foreach(dir ZU_INSTALL_DIR ZU_BIN_DIR)
  if(IS_ABSOLUTE "${${dir}}")
    set(${dir}_FULL "${${dir}}")
  else()
    set(${dir}_FULL "${CMAKE_INSTALL_PREFIX}/${${dir}}")
  endif()
endforeach()

set(ZU_KEY_FILE "${ZU_INSTALL_DIR_FULL}/zu-keys.txt")
set(ini "$ENV{DESTDIR}${ZU_INSTALL_DIR_FULL}/zu.ini")
message(STATUS "Installing: ${ini}")
configure_file("${ZU_SOURCE_INI}" "${ini}" @ONLY)

set(link "$ENV{DESTDIR}${ZU_BIN_DIR_FULL}/zu")
file(RELATIVE_PATH target "${ZU_BIN_DIR_FULL}" "${ZU_INSTALL_DIR_FULL}/zu")
message(STATUS "Installing: ${link} -> ${target}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${ZU_BIN_DIR_FULL}")
file(REMOVE "${link}")
file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
