# Run by `cmake --install` around the copying of the program, its help pages and its unit file
# into the installation folder.
#
# The folder may be writable by the service's account (its group may add files to it, so that
# the program can save its own files there; the sticky bit keeps the account from removing or
# replacing anyone else's). CMake replaces a file by removing it and creating it anew under the
# same name, following a symbolic link found there; an account that could add a link at that
# name in between would have the installer write wherever the link points. So, for the time of
# the copying, only the installer may write in the folder, and any entry at the names it
# installs that is a link or belongs to someone else is removed first (a program, help folder or
# unit that an earlier arrangement left to the account is so installed afresh, the installer's
# own). The folder's mode is given back at the end.

# The names the installation writes at the top of the folder.
set(K30418_INSTALLED_NAMES k30418 k30418.service help)

# Closes the folder to every writer but its owner and clears the installed names of entries
# that are not the installer's. Sets K30418_FOLDER_MODE (the mode to give back, empty when
# nothing was changed) in the caller's scope.
function(k30418_install_begin folder)
  set(K30418_FOLDER_MODE "" PARENT_SCOPE)
  if(NOT IS_DIRECTORY "${folder}")
    return()
  endif()
  # Through a link at its place (to a folder on another disk, say), the folder it names.
  file(REAL_PATH "${folder}" folder)
  execute_process(COMMAND id -u OUTPUT_VARIABLE me OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND stat -c %a "${folder}" OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
  # The last two digits are the group's and the others' rights; 2, 3, 6 and 7 hold the write bit.
  if(mode MATCHES "[2367].$" OR mode MATCHES "[2367]$")
    execute_process(COMMAND chmod go-w "${folder}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "Cannot close ${folder} to other writers (chmod go-w) for the installation.")
    endif()
    message(STATUS "Closed ${folder} (mode ${mode}) to other writers until the installation ends")
    set(K30418_FOLDER_MODE "${mode}" PARENT_SCOPE)
  endif()
  foreach(name IN LISTS K30418_INSTALLED_NAMES)
    set(path "${folder}/${name}")
    if(IS_SYMLINK "${path}")
      message(STATUS "Removing the link ${path}")
      file(REMOVE "${path}")
    elseif(EXISTS "${path}")
      execute_process(COMMAND stat -c %u "${path}" OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT owner STREQUAL me)
        message(STATUS "Removing ${path}: it belongs to user ${owner}, not to the installer")
        file(REMOVE_RECURSE "${path}")
      endif()
    endif()
  endforeach()
endfunction()

# Gives the folder back the mode it had before k30418_install_begin.
function(k30418_install_end folder mode)
  if(mode STREQUAL "")
    return()
  endif()
  execute_process(COMMAND chmod "${mode}" "${folder}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Cannot give ${folder} its mode ${mode} back: run chmod ${mode} ${folder}")
  endif()
  message(STATUS "Opened ${folder} again (mode ${mode})")
endfunction()
