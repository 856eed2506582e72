# Writes a page folder's service worker (spindart-worker.js) from its
# template: the files it keeps are every file in the folder, and the build's
# name is the version and a hash of those files' names and contents, so that
# any change makes a new worker.
#
#   cmake -DFOLDER=site -DTEMPLATE=spindart-worker.js.in -DVERSION=1.2.0 -P WebWorker.cmake
foreach(variable FOLDER TEMPLATE VERSION)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "WebWorker.cmake needs -D${variable}=...")
    endif()
endforeach()

set(worker spindart-worker.js)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${FOLDER} ${FOLDER}/*)
list(REMOVE_ITEM files ${worker})
list(SORT files)
set(sums "")
set(FILES "")
foreach(file IN LISTS files)
    file(SHA256 ${FOLDER}/${file} sum)
    string(APPEND sums "${sum}  ${file}\n")
    string(APPEND FILES "\n    \"${file}\",")
endforeach()
string(APPEND FILES "\n")
string(SHA256 hash "${sums}")
string(SUBSTRING ${hash} 0 16 hash)
set(BUILD ${VERSION}-${hash})
configure_file(${TEMPLATE} ${FOLDER}/${worker} @ONLY)
