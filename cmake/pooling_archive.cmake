# Packing a folder so that the archive is the same bytes from any clone,
# folder, user, umask and time. Included by the scripts (cmake -P) that
# write the Octave package and the MATLAB archives.

# The time of every member, as GNU tar's --mtime and touch -d take it:
# noon UTC of RELEASE_DATE (YYYY-MM-DD), or SOURCE_DATE_EPOCH when the
# environment sets it.
function(pooling_archive_time release_date out)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
      message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"$ENV{SOURCE_DATE_EPOCH}\", not seconds since 1970")
    endif()
    set(${out} "@$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
  else()
    set(${out} "${release_date} 12:00:00 UTC" PARENT_SCOPE)
  endif()
endfunction()

# OUT_DIR/STEM.tar.gz of the folder OUT_DIR/STEM. With GNU tar: sorted
# names, owner and group 0 without names, modes as a umask of 022 gives
# them (executable where the file is), and no time or name in the gzip
# header. Without it (GNU_TAR empty), CMake's own tar sets only the times.
function(pooling_pack_tar_gz out_dir stem mtime gnu_tar gzip)
  if(gnu_tar)
    execute_process(
      COMMAND ${gnu_tar} --create --file=- --format=ustar --sort=name --mtime=${mtime}
              --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX ${stem}
      COMMAND ${gzip} -n -9
      WORKING_DIRECTORY ${out_dir} OUTPUT_FILE ${out_dir}/${stem}.tar.gz
      RESULTS_VARIABLE statuses)
  else()
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${stem}.tar.gz --mtime=${mtime} ${stem}
      WORKING_DIRECTORY ${out_dir} RESULTS_VARIABLE statuses)
  endif()
  if(NOT statuses MATCHES "^0(;0)*$")
    file(REMOVE ${out_dir}/${stem}.tar.gz)
    message(FATAL_ERROR "could not pack ${out_dir}/${stem} (exit statuses ${statuses})")
  endif()
endfunction()

# OUT_DIR/STEM.zip of the folder OUT_DIR/STEM, with Info-ZIP's zip: every
# entry, folders too, named in sorted order and dated MTIME; no extra
# fields (-X: no owner, no Unix times), and the times written in UTC,
# since zip stores local times. Modes are as the folder has them: the
# caller makes them the same on every machine.
function(pooling_pack_zip out_dir stem mtime zip_program)
  file(GLOB_RECURSE members RELATIVE ${out_dir} LIST_DIRECTORIES true ${out_dir}/${stem}/*)
  list(APPEND members ${stem})
  list(SORT members)
  execute_process(COMMAND touch -d ${mtime} ${members} WORKING_DIRECTORY ${out_dir}
    RESULT_VARIABLE touched)
  file(REMOVE ${out_dir}/${stem}.zip)
  if(touched EQUAL 0)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${zip_program} -X -9 -q ${stem}.zip ${members}
      WORKING_DIRECTORY ${out_dir} RESULT_VARIABLE zipped)
  endif()
  if(NOT touched EQUAL 0 OR NOT zipped EQUAL 0)
    file(REMOVE ${out_dir}/${stem}.zip)
    message(FATAL_ERROR "could not pack ${out_dir}/${stem} as a zip (touch: ${touched}, zip: ${zipped})")
  endif()
endfunction()
