# lumetra_embed_resources(TARGET target MANIFEST res/resources.txt
#                         [SEARCH_DIRS dir...] [DEPENDS target-or-file...])
#
# Embeds a module's (or program's) resources into it: FindResource, LoadResource,
# LockResource, SizeofResource and LoadString then find them through the module's
# HMODULE (GetModuleHandle(NULL) for a program). The target is linked to platform_win32.
#
# The manifest is plain text, one resource a line; '#' starts a comment:
#
#   BITMAP   138   "arrow.bmp"             a file embedded as it is
#   RCDATA   201   "backgrounds/main.jpg"
#   DIALOG   100   "dialogs/main.dlg"
#   "JPEG"   IDR_LOGO  "logo.jpg"          a custom type (quoted, or any unknown word),
#                                          a string name (a word or quoted text)
#   STRINGTABLE "strings.txt"              a string table file
#
# Types: CURSOR BITMAP ICON MENU DIALOG FONT ACCELERATORS RCDATA VERSION HTML MANIFEST
# (the RT_ ids), a number, or a custom name. Names are numbers (1-65535) or strings;
# string types and names are found without regard to case.
#
# A string table file holds lines of `id "text"`, with C escapes in the text
# (\n \t \r \\ \" \' \xHH \uXXXX) and UTF-8 characters as they are; '#' starts a comment.
# Every string table of a manifest goes into one table; an id defined twice is an error.
#
# File names are relative to the manifest's folder, else to each of SEARCH_DIRS in turn
# (for files made at build time, e.g. in a generator's output folder), or absolute.
# DEPENDS names the targets or files that make such files, so they exist first. A custom
# target there only orders the steps: Ninja would judge the embedding up to date before
# the files are remade. So the files named in such a target's LUMETRA_OUTPUTS property (its
# outputs, or a stamp written after them) become inputs too; define it before its users.

function(lumetra_embed_resources)
  cmake_parse_arguments(ARG "" "TARGET;MANIFEST" "SEARCH_DIRS;DEPENDS" ${ARGN})
  if(NOT ARG_TARGET OR NOT ARG_MANIFEST)
    message(FATAL_ERROR "lumetra_embed_resources needs TARGET and MANIFEST")
  endif()
  get_filename_component(manifest "${ARG_MANIFEST}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  string(MAKE_C_IDENTIFIER "${ARG_TARGET}" symbol)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}_resources.cpp")
  set(search_args)
  foreach(dir IN LISTS ARG_SEARCH_DIRS)
    get_filename_component(dir "${dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND search_args --search "${dir}")
  endforeach()
  set(depends ${ARG_DEPENDS})
  foreach(dep IN LISTS ARG_DEPENDS)
    if(TARGET ${dep})
      get_target_property(made ${dep} LUMETRA_OUTPUTS)
      if(made)
        list(APPEND depends ${made})
      endif()
    endif()
  endforeach()
  add_custom_command(
    OUTPUT "${output}"
    COMMAND rescomp --manifest "${manifest}" --output "${output}" --depfile "${output}.d"
            --symbol "${symbol}" ${search_args}
    DEPENDS rescomp "${manifest}" ${depends}
    DEPFILE "${output}.d"
    COMMENT "Embedding the resources of ${ARG_TARGET}"
    VERBATIM)
  target_sources(${ARG_TARGET} PRIVATE "${output}")
  target_link_libraries(${ARG_TARGET} PRIVATE platform_win32)
endfunction()
